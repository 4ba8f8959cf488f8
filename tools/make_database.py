#!/usr/bin/env python3
"""Regenerates the sample database data/quarvel.dba from ROM images and reviewed texts.

The database is made of two kinds of source file in data/records, each read in name order:

- hand-made records (*.dba): known_bios lines taken as they stand, first in the database
  (the demonstration records and the records of the Debian BIOS images);
- reviewed texts (*.tsv): one row per ROM image, with tab-separated columns

      image  key  pc  bios_id  source  bios_id_date  node

  `image` is a path relative to the ROM collection folder (by default ../shared/roms beside
  the project) or an absolute path. For each row the script runs
  `quarvel --make-record IMAGE --key KEY`, which finds the signature texts, their addresses
  and the CRC, and puts the reviewed texts into the record's first four fields. `node`
  names the family-tree node whose key the row uses, empty for a key of our own.

A row whose image is absent keeps the record the database already holds under its key (with
the row's reviewed texts), or is left out; either way the script says so. A record of the
current database that no source file names stops the script, so that nothing stored is lost
unnoticed (--drop-unlisted leaves such records out). The count line always equals the number
of records written.

Any problem (a malformed line or row, a duplicate key, a value the file form cannot carry, a
failing quarvel run) stops the script with a message and a non-zero exit status, and the
database is left as it was.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

FIELD_COUNT = 19
KEY_FIELD = 4  # bios_sig_file, counted from 0
REVIEWED_FIELDS = ("pc", "bios_id", "source", "bios_id_date")
ROW_COLUMNS = ("image", "key") + REVIEWED_FIELDS + ("node",)
KEY_PATTERN = re.compile(r"[A-Z0-9&_-]{1,8}")
LINE_MAX_CHARS = 1024
VALUE_MAX_CHARS = 255
RECORD_PREFIX = 'known_bios("'
RECORD_SUFFIX = '")'
SEPARATOR = '","'


class DatabaseError(Exception):
    """A problem that stops the run; the text says what and where."""


def value_problem(value):
    """Why a text cannot be a database value, or None when it can."""
    if len(value) > VALUE_MAX_CHARS:
        return "longer than %d characters" % VALUE_MAX_CHARS
    for ch in value:
        if ch in '"\\':
            return "holds a %r, which the file form cannot carry" % ch
        if ord(ch) < 0x20 or ord(ch) == 0x7F:
            return "holds the control character %02Xh" % ord(ch)
    return None


def split_record_line(line, where):
    """The nineteen values of a known_bios line."""
    if not (line.startswith(RECORD_PREFIX) and line.endswith(RECORD_SUFFIX)):
        raise DatabaseError('%s: expected known_bios("...",...,"...")' % where)
    values = line[len(RECORD_PREFIX):-len(RECORD_SUFFIX)].split(SEPARATOR)
    if len(values) != FIELD_COUNT:
        raise DatabaseError("%s: expected %d values, found %d" % (where, FIELD_COUNT, len(values)))
    return values


def format_record_line(values):
    return RECORD_PREFIX + SEPARATOR.join(values) + RECORD_SUFFIX


def read_database(path, must_exist=False):
    """The records of a database file, in file order; none when it is absent."""
    if not os.path.exists(path) and not must_exist:
        return []
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise DatabaseError("%s: cannot read: %s" % (path, e.strerror))
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError as e:
        raise DatabaseError("%s: byte %d is not ASCII" % (path, e.start))
    records = []
    for number, line in enumerate(text.split("\r\n"), start=1):
        where = "%s:%d" % (path, number)
        if line == "" or line.startswith("bios_count("):
            continue
        records.append(split_record_line(line, where))
    return records


def read_rows(path):
    """The rows of one reviewed text file, each with the place it came from."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            where = "%s:%d" % (path, number)
            line = line.rstrip("\n")
            if line.startswith("#") or line.strip() == "":
                continue
            columns = line.split("\t")
            if len(columns) != len(ROW_COLUMNS):
                raise DatabaseError("%s: expected %d tab-separated columns (%s), found %d"
                                    % (where, len(ROW_COLUMNS), ", ".join(ROW_COLUMNS),
                                       len(columns)))
            row = dict(zip(ROW_COLUMNS, columns))
            row["where"] = where
            if row["image"] == "":
                raise DatabaseError("%s: the image column is empty" % where)
            if not KEY_PATTERN.fullmatch(row["key"]):
                raise DatabaseError("%s: key %r is not 1 to 8 capital letters, digits, '-', "
                                    "'_' or '&'" % (where, row["key"]))
            for name in REVIEWED_FIELDS:
                problem = value_problem(row[name])
                if problem:
                    raise DatabaseError("%s: %s %r %s" % (where, name, row[name], problem))
            rows.append(row)
    return rows


def make_record(quarvel, image, key, where):
    """The record quarvel makes of an image, as nineteen values."""
    try:
        run = subprocess.run([quarvel, "--make-record", image, "--key", key],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    except OSError as e:
        raise DatabaseError("%s: cannot run %s: %s" % (where, quarvel, e))
    if run.returncode != 0:
        raise DatabaseError("%s: quarvel --make-record %s failed (exit status %d): %s"
                            % (where, image, run.returncode,
                               run.stderr.decode("utf-8", "replace").strip()))
    try:
        output = run.stdout.decode("ascii")
    except UnicodeDecodeError:
        raise DatabaseError("%s: quarvel --make-record %s printed bytes that are not ASCII"
                            % (where, image))
    lines = [line.rstrip("\r") for line in output.split("\n") if line.strip() != ""]
    if len(lines) != 1:
        raise DatabaseError("%s: quarvel --make-record %s printed %d lines, expected one record"
                            % (where, image, len(lines)))
    values = split_record_line(lines[0], "%s: the record quarvel made of %s" % (where, image))
    if values[KEY_FIELD] != key:
        raise DatabaseError("%s: quarvel made the record of %s with key %r, asked for %r"
                            % (where, image, values[KEY_FIELD], key))
    return values


def build(args):
    handmade = []
    rows = []
    seen = {}
    try:
        names = sorted(os.listdir(args.records))
    except OSError as e:
        raise DatabaseError("%s: cannot read the folder: %s" % (args.records, e.strerror))
    for name in names:
        path = os.path.join(args.records, name)
        if name.endswith(".dba"):
            for values in read_database(path, must_exist=True):
                key = values[KEY_FIELD]
                if key in seen:
                    raise DatabaseError("%s: key %s is used already at %s" % (path, key, seen[key]))
                seen[key] = path
                handmade.append(values)
        elif name.endswith(".tsv"):
            for row in read_rows(path):
                key = row["key"]
                if key in seen:
                    raise DatabaseError("%s: key %s is used already at %s"
                                        % (row["where"], key, seen[key]))
                seen[key] = row["where"]
                rows.append(row)
    if not rows:
        raise DatabaseError("%s: no reviewed text file (*.tsv) with rows" % args.records)

    current = read_database(args.output)
    stored = {}
    for values in current:
        stored.setdefault(values[KEY_FIELD], values)
    unlisted = [values[KEY_FIELD] for values in current if values[KEY_FIELD] not in seen]
    if unlisted and not args.drop_unlisted:
        raise DatabaseError("%s holds records that no file of %s names: %s (add them to a "
                            "hand-made *.dba file there, or pass --drop-unlisted)"
                            % (args.output, args.records, " ".join(unlisted)))
    for key in unlisted:
        print("%s: leaving out the record %s, which no source file names" % (args.output, key),
              file=sys.stderr)

    made = []
    for row in rows:
        image = row["image"]
        if not os.path.isabs(image):
            image = os.path.join(args.roms, image)
        if os.path.isfile(image):
            values = make_record(args.quarvel, image, row["key"], row["where"])
        elif row["key"] in stored:
            print("%s: %s is absent; keeping the stored record %s"
                  % (row["where"], image, row["key"]), file=sys.stderr)
            values = list(stored[row["key"]])
        else:
            print("%s: %s is absent; no record %s" % (row["where"], image, row["key"]),
                  file=sys.stderr)
            continue
        for index, name in enumerate(REVIEWED_FIELDS):
            values[index] = row[name]
        made.append(values)

    records = handmade + made
    keys = {}
    lines = []
    for values in records:
        key = values[KEY_FIELD]
        if key in keys:
            raise DatabaseError("key %s would stand twice in the database" % key)
        keys[key] = True
        for index, value in enumerate(values):
            problem = value_problem(value)
            if problem:
                raise DatabaseError("record %s: value %d %r %s" % (key, index + 1, value, problem))
        line = format_record_line(values)
        if len(line) > LINE_MAX_CHARS:
            raise DatabaseError("record %s: the line is %d characters long, at most %d allowed"
                                % (key, len(line), LINE_MAX_CHARS))
        lines.append(line)
    lines.append("bios_count(%d)" % len(records))
    return "".join(line + "\r\n" for line in lines), len(handmade), len(made)


def main():
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quarvel", default=os.path.join(project, "build", "quarvel", "quarvel"),
                        help="the quarvel program that makes the records")
    roms = os.environ.get("QUARVEL_ROMS_DIR") or os.path.join(os.path.dirname(project), "shared",
                                                              "roms")
    parser.add_argument("--roms", default=roms,
                        help="the folder that relative image paths start from (default: "
                             "QUARVEL_ROMS_DIR, else ../shared/roms beside the project)")
    parser.add_argument("--records", default=os.path.join(project, "data", "records"),
                        help="the folder of reviewed text files (*.tsv)")
    parser.add_argument("--output", default=os.path.join(project, "data", "quarvel.dba"),
                        help="the database file to regenerate")
    parser.add_argument("--drop-unlisted", action="store_true",
                        help="leave out records of the current database that no source file "
                             "names, instead of stopping")
    parser.add_argument("--check", action="store_true",
                        help="only report whether the database is up to date (exit status 1 "
                             "when it is not)")
    args = parser.parse_args()

    try:
        text, kept, made = build(args)
    except DatabaseError as e:
        print("make_database: %s" % e, file=sys.stderr)
        return 2

    data = text.encode("ascii")
    if args.check:
        with open(args.output, "rb") as f:
            same = f.read() == data
        print("%s is %s" % (args.output, "up to date" if same else "out of date"))
        return 0 if same else 1

    directory = os.path.dirname(os.path.abspath(args.output))
    handle, temporary = tempfile.mkstemp(prefix=".quarvel.dba.", dir=directory)
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, args.output)
    except OSError as e:
        os.unlink(temporary)
        print("make_database: cannot write %s: %s" % (args.output, e), file=sys.stderr)
        return 2
    print("%s: %d records (%d hand-made, %d from images)" % (args.output, kept + made, kept, made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
