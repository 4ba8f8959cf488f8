#!/usr/bin/env python3
"""Makes the sample database data/quarvel.dba from ROM images and reviewed texts.

The database holds one record for every distinct system BIOS of the ROM collection
(../shared/roms, MANIFEST.tsv), of its interleaved EPROM pairs (../shared/rom-pairs,
PAIRS.tsv) and of the free BIOS images Debian's seabios and bochsbios packages install.
Every record is made by `quarvel --make-record`, which chooses the texts, their addresses
and the CRC; the reviewed file data/records/collection.tsv says which images there are, and
holds the texts a maintainer decided, one row per image, tab-separated:

    image  odd  key  source  pc  bios_id  bios_id_date  node

- `image`: a path below the collection folder; with `odd`, the even half of a pair below
  the pairs folder and `odd` its odd half; or an absolute path (the Debian images).
- `key`: the record's bios_sig_file, or "-" for an image that gets no record (no system
  BIOS, or the same image as another); `pc` then says why.
- `source`: who supplied the image; empty for "Public emulator ROMs".
- `pc`: the machine; empty for the manifests' `machine`, with its `bios_variant` in
  brackets where the manifest names one; an image that several files hold names the
  machines of them all.
- `bios_id`, `bios_id_date`: empty for what --make-record says (the maker and version or
  identification line; the board BIOS's own date, else the date at FFFF5h).
- `node`: the label of the family-tree node whose key the row uses, empty for a key of our
  own.

A pair is interleaved here (ROM byte 2k is the even file's byte k, 2k+1 the odd file's) and
made from a temporary file. Records are made twice: a record that identifies another image
of the collection exactly although the two differ over its range is made again with
`--unlike` those images, so that its texts tell them apart where the images' texts can.

Every image of both manifests must be covered by a row (its own, or one of an identical
segment), and every row's image must exist, so that the database is made whole or not at
all. Any problem stops the script with a message and a non-zero exit status, and the
database is left as it was. --check only says whether the database is up to date.
"""

import argparse
import csv
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

from rom_collection import (IdentifyFailed, format_record_line, identify, interleave,
                            record_values, segment_of)

FIELD_COUNT = 19
KEY_FIELD = 4  # bios_sig_file, counted from 0
BIOS_ID_FIELD = 1
CRC_ADDRESS_FIELD = 17
ROW_COLUMNS = ("image", "odd", "key", "source", "pc", "bios_id", "bios_id_date", "node")
KEY_PATTERN = re.compile(r"[A-Z0-9&_-]{1,8}")
LINE_MAX_CHARS = 1024
VALUE_MAX_CHARS = 255
DEFAULT_SOURCE = "Public emulator ROMs"
MADE_ROUNDS = 4


class DatabaseError(Exception):
    """A problem that stops the run; the text says what and where."""


def value_problem(value, name_letters=False):
    """Why a text cannot be a database value, or None when it can. Values are strings of
    the file's bytes (code page 437, one character per byte); with `name_letters`, the
    accented letters of code page 437 (80h-A5h) may stand in it after a letter, as in the
    names bios_id holds."""
    if len(value) > VALUE_MAX_CHARS:
        return "longer than %d characters" % VALUE_MAX_CHARS
    for i, ch in enumerate(value):
        if ch in '"\\':
            return "holds a %r, which the file form cannot carry" % ch
        accented = 0x80 <= ord(ch) <= 0xA5 and i > 0 and value[i - 1].isalpha()
        if (ord(ch) < 0x20 or ord(ch) > 0x7E) and not (name_letters and accented):
            return "holds the character %02Xh, which is not printable ASCII" % ord(ch)
    return None


def split_record_line(line, where):
    """The nineteen values of a known_bios line."""
    values = record_values(line)
    if values is None:
        raise DatabaseError('%s: expected known_bios("...",...,"...")' % where)
    if len(values) != FIELD_COUNT:
        raise DatabaseError("%s: expected %d values, found %d" % (where, FIELD_COUNT, len(values)))
    return values


def read_bytes(path, where):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise DatabaseError("%s: cannot read %s: %s" % (where, path, e.strerror))


def read_manifest(path, sha_column):
    try:
        with open(path, encoding="utf-8") as f:
            rows = list(csv.DictReader(f, delimiter="\t"))
    except OSError as e:
        raise DatabaseError("%s: cannot read: %s" % (path, e.strerror))
    for number, row in enumerate(rows, start=2):
        if sha_column not in row or "machine" not in row or "bios_variant" not in row:
            raise DatabaseError("%s:%d: expected the columns %s, machine and bios_variant"
                                % (path, number, sha_column))
    return rows


def read_rows(path):
    """The rows of the reviewed file, each with the place it came from."""
    rows = []
    try:
        f = open(path, encoding="utf-8")
    except OSError as e:
        raise DatabaseError("%s: cannot read: %s" % (path, e.strerror))
    with f:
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
            if row["key"] != "-" and not KEY_PATTERN.fullmatch(row["key"]):
                raise DatabaseError("%s: key %r is not 1 to 8 capital letters, digits, '-', "
                                    "'_' or '&' (or '-' for no record)" % (where, row["key"]))
            for name in ("source", "pc", "bios_id", "bios_id_date"):
                problem = value_problem(row[name])
                if problem:
                    raise DatabaseError("%s: %s %r %s" % (where, name, row[name], problem))
            rows.append(row)
    return rows


def machine_variants(manifest_row):
    """The machines of a manifest row, each with the BIOS variant it names (or "").
    Several machines that each name a variant are paired with them one by one; a single
    variant belongs to all of them."""
    machines = [m for m in manifest_row["machine"].split(" | ") if m]
    variants = manifest_row["bios_variant"].split(" | ")
    if len(machines) > 1 and len(machines) == len(variants):
        return list(zip(machines, variants))
    return [(machine, manifest_row["bios_variant"]) for machine in machines]


def machines_of(entries):
    """The pc text of an image: the machines the files holding it are for, each once and
    in the order given, with the BIOS variants they name in brackets ("[ISA] IBM PS/1
    model 2011 (Spanish, German)"); a variant all of them name comes once, at the end."""
    variants_of = {}
    for entry in entries:
        for machine, variant in machine_variants(entry):
            variants = variants_of.setdefault(machine, [])
            if variant and variant not in variants:
                variants.append(variant)
    lists = list(variants_of.values())
    if len(lists) > 1 and all(variants == lists[0] for variants in lists):
        # The variant names the image, not one machine: say it once, at the end.
        names = " | ".join(variants_of)
        return "%s (%s)" % (names, ", ".join(lists[0])) if lists[0] else names
    return " | ".join("%s (%s)" % (machine, ", ".join(variants)) if variants else machine
                      for machine, variants in variants_of.items())


PRINTABLE_RUN = re.compile(rb"[\x20-\x7e]{4,}")
WORD = re.compile(r"(?<![A-Za-z])(?:[A-Z][a-z]{2,}|[a-z]{3,}|[A-Z]{3,})(?![A-Za-z])")
ROM_BASIC = b"Personal Computer Basic"


def reads_as_text(text):
    """Whether a run of printable bytes reads as a text rather than as code or packed data:
    eight characters or more, mostly letters, digits and blanks, with two words (of three
    letters or more in one case, or capitalised, with a vowel)."""
    words = [w for w in WORD.findall(text) if re.search("[aeiouyAEIOUY]", w)]
    plain = sum(1 for c in text if c.isalnum() or c == " ")
    return len(text) >= 8 and plain * 4 >= len(text) * 3 and len(words) >= 2


def alike_reason(own, other, start):
    """Why no text of a record tells its image from another one that it identifies exactly
    (the CRC differs): what the runs of printable bytes of its segment are that the other
    one does not hold at their place."""
    runs = [m for m in PRINTABLE_RUN.finditer(own, start, 0xFFF5)
            if other[m.start():m.end()] != m.group()]
    basic = own.find(ROM_BASIC, 0x6000, 0xE000)
    if runs and basic >= 0 and all(0x6000 <= m.start() < 0xE000 for m in runs):
        return "they differ only in the texts of a ROM BASIC, which are no BIOS's own"
    texts = []
    for match in runs:
        text = match.group().decode("ascii")
        first = re.search("[A-Za-z]{3,}", text)  # the text itself, without stray bytes before it
        text = text[first.start():].strip() if first else ""
        if reads_as_text(text) and text.encode("ascii") not in other and text not in texts:
            texts.append(text)
    if texts:
        return ("the texts that differ are none the record builder takes for a field: %s"
                % ", ".join('"%s"' % text[:48] for text in texts[:3]))
    return ("no readable text differs: every text of the one stands in the other, and the %d "
            "runs of printable bytes that differ are code or a packed body" % len(runs))


def run_quarvel(args, command, where):
    try:
        run = subprocess.run([args.quarvel] + command, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, check=False)
    except OSError as e:
        raise DatabaseError("%s: cannot run %s: %s" % (where, args.quarvel, e))
    return run


def make_record(args, row, unlike):
    """The record quarvel makes of a row's image, as nineteen values."""
    command = ["--make-record", row["path"], "--key", row["key"]]
    for other in unlike:
        command += ["--unlike", other]
    run = run_quarvel(args, command, row["where"])
    if run.returncode != 0:
        raise DatabaseError("%s: quarvel --make-record %s failed (exit status %d): %s"
                            % (row["where"], row["path"], run.returncode,
                               run.stderr.decode("utf-8", "replace").strip()))
    output = run.stdout.decode("latin-1")  # the file's bytes, code page 437
    lines = [line.rstrip("\r") for line in output.split("\n") if line.strip() != ""]
    if len(lines) != 1:
        raise DatabaseError("%s: quarvel --make-record %s printed %d lines, expected one record"
                            % (row["where"], row["path"], len(lines)))
    values = split_record_line(lines[0], "%s: the record quarvel made of %s"
                               % (row["where"], row["path"]))
    if values[KEY_FIELD] != row["key"]:
        raise DatabaseError("%s: quarvel made the record of %s with key %r, asked for %r"
                            % (row["where"], row["path"], values[KEY_FIELD], row["key"]))
    return values


def database_text(records):
    lines = []
    keys = set()
    for values in records:
        key = values[KEY_FIELD]
        if key in keys:
            raise DatabaseError("key %s would stand twice in the database" % key)
        keys.add(key)
        for index, value in enumerate(values):
            problem = value_problem(value, name_letters=index == BIOS_ID_FIELD)
            if problem:
                raise DatabaseError("record %s: value %d %r %s" % (key, index + 1, value, problem))
        line = format_record_line(values)
        if len(line) > LINE_MAX_CHARS:
            raise DatabaseError("record %s: the line is %d characters long, at most %d allowed"
                                % (key, len(line), LINE_MAX_CHARS))
        lines.append(line)
    lines.append("bios_count(%d)" % len(records))
    return "".join(line + "\r\n" for line in lines)


def exact_matches(args, database, paths):
    """For each image path, the keys of the records that identify it exactly, each with
    whether its CRC is equal."""
    try:
        report = identify(args.quarvel, database.encode("latin-1"), paths, 0)
    except OSError as e:
        raise DatabaseError("identify: cannot run %s: %s" % (args.quarvel, e))
    except IdentifyFailed as e:
        raise DatabaseError("quarvel --identify failed (exit status %d): %s"
                            % (e.status, e.stderr.decode("utf-8", "replace").strip()))
    return {path: [(m["bios_sig_file"], m["crc_equal"]) for m in entry["exact"]]
            for path, entry in report.items()}


def prepare_rows(args, rows, scratch):
    """Gives each row the image file to make its record from and the segment it covers, and
    checks that the rows cover both manifests."""
    manifest = read_manifest(os.path.join(args.roms, "MANIFEST.tsv"), "segment_sha256")
    pairs = read_manifest(os.path.join(args.pairs, "PAIRS.tsv"), "interleaved_segment_sha256")
    by_path = {row["path"]: row for row in manifest}
    by_pair = {(row["even"], row["odd"]): row for row in pairs}
    same_image = {}
    for entry in manifest:
        same_image.setdefault(entry["segment_sha256"], []).append(entry)
    for entry in pairs:
        same_image.setdefault(entry["interleaved_segment_sha256"], []).append(entry)
    covered = {}
    for number, row in enumerate(rows):
        where = row["where"]
        if row["odd"]:
            entry = by_pair.get((row["image"], row["odd"]))
            if entry is None:
                raise DatabaseError("%s: %s and %s are no pair of %s/PAIRS.tsv"
                                    % (where, row["image"], row["odd"], args.pairs))
            even = read_bytes(os.path.join(args.pairs, row["image"]), where)
            odd = read_bytes(os.path.join(args.pairs, row["odd"]), where)
            if len(even) != len(odd):
                raise DatabaseError("%s: the halves are of different sizes (%d and %d bytes)"
                                    % (where, len(even), len(odd)))
            data = interleave(even, odd)
            row["path"] = os.path.join(scratch, "pair%03d.rom" % number)
            with open(row["path"], "wb") as f:
                f.write(data)
            row["sha"] = entry["interleaved_segment_sha256"]
        elif os.path.isabs(row["image"]):
            entry = None
            row["path"] = row["image"]
            row["sha"] = hashlib.sha256(segment_of(read_bytes(row["path"], where))).hexdigest()
        else:
            entry = by_path.get(row["image"])
            if entry is None:
                raise DatabaseError("%s: %s is not in %s/MANIFEST.tsv"
                                    % (where, row["image"], args.roms))
            row["path"] = os.path.join(args.roms, row["image"])
            read_bytes(row["path"], where)
            row["sha"] = entry["segment_sha256"]
        if entry is not None and row["sha"] != hashlib.sha256(
                segment_of(read_bytes(row["path"], where))).hexdigest():
            raise DatabaseError("%s: %s is not the image the manifest describes (its SHA-256 "
                                "differs)" % (where, row["image"]))
        row["manifest"] = entry
        # Every file of the collection that holds this image names a machine it runs on.
        row["machines"] = machines_of(
            ([entry] if entry is not None else []) +
            [other for other in same_image.get(row["sha"], []) if other is not entry])
        if row["key"] != "-" and row["sha"] in covered:
            raise DatabaseError("%s: %s is the same image as %s, which has a record already"
                                % (where, row["image"], covered[row["sha"]]["image"]))
        covered.setdefault(row["sha"], row)
    for entry in manifest:
        if entry["segment_sha256"] not in covered:
            raise DatabaseError("%s: no row for %s of the manifest (add one, with key - if it "
                                "gets no record)" % (args.rows, entry["path"]))
    for entry in pairs:
        if entry["interleaved_segment_sha256"] not in covered:
            raise DatabaseError("%s: no row for the pair %s and %s" % (args.rows, entry["even"],
                                                                      entry["odd"]))


def build(args):
    rows = read_rows(args.rows)
    seen = {}
    for row in rows:
        if row["key"] != "-":
            if row["key"] in seen:
                raise DatabaseError("%s: key %s is used already at %s"
                                    % (row["where"], row["key"], seen[row["key"]]))
            seen[row["key"]] = row["where"]
    scratch = tempfile.mkdtemp(prefix="make-database.")
    try:
        prepare_rows(args, rows, scratch)
        made_rows = [row for row in rows if row["key"] != "-"]
        # The rows whose images the records must tell apart: all of them.
        collection = made_rows
        unlike = {row["key"]: [] for row in made_rows}
        records = {}
        for _ in range(MADE_ROUNDS):
            for row in made_rows:
                if row["key"] not in records or unlike[row["key"]] != row.get("made_unlike"):
                    records[row["key"]] = make_record(args, row, unlike[row["key"]])
                    row["made_unlike"] = list(unlike[row["key"]])
            text = database_text([records[row["key"]] for row in made_rows])
            matches = exact_matches(args, text, [row["path"] for row in collection])
            changed = False
            for row in collection:
                for key, crc_equal in matches[row["path"]]:
                    if not crc_equal and row["path"] not in unlike[key]:
                        unlike[key].append(row["path"])
                        changed = True
            if not changed:
                break
        by_key = {row["key"]: row for row in collection}
        alike = []
        for row in collection:
            for key, crc_equal in matches[row["path"]]:
                if key != row["key"] and not crc_equal:
                    start = int(records[key][CRC_ADDRESS_FIELD], 16) - 0xF0000
                    reason = alike_reason(segment_of(read_bytes(by_key[key]["path"], row["where"])),
                                          segment_of(read_bytes(row["path"], row["where"])), start)
                    alike.append((key, row["image"] + (" + " + row["odd"] if row["odd"] else ""),
                                  reason))
    finally:
        shutil.rmtree(scratch)

    result = []
    for row in made_rows:
        values = list(records[row["key"]])
        values[0] = row["pc"] or row["machines"]
        if not values[0]:
            raise DatabaseError("%s: the manifest names no machine for %s: give pc"
                                % (row["where"], row["image"]))
        values[1] = row["bios_id"] or values[1]
        values[2] = row["source"] or DEFAULT_SOURCE
        values[3] = row["bios_id_date"] or values[3]
        result.append(values)
    return database_text(result), len(result), alike


def main():
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    shared = os.path.join(os.path.dirname(project), "shared")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quarvel", default=os.path.join(project, "build", "quarvel", "quarvel"),
                        help="the quarvel program that makes the records")
    parser.add_argument("--roms", default=os.environ.get("QUARVEL_ROMS_DIR") or
                        os.path.join(shared, "roms"),
                        help="the ROM collection (default: QUARVEL_ROMS_DIR, else "
                             "../shared/roms beside the project)")
    parser.add_argument("--pairs", default=os.path.join(shared, "rom-pairs"),
                        help="the interleaved pairs (default: ../shared/rom-pairs)")
    parser.add_argument("--rows", default=os.path.join(project, "data", "records",
                                                       "collection.tsv"),
                        help="the reviewed file of images and texts")
    parser.add_argument("--output", default=os.path.join(project, "data", "quarvel.dba"),
                        help="the database file to make")
    parser.add_argument("--check", action="store_true",
                        help="only report whether the database is up to date (exit status 1 "
                             "when it is not)")
    args = parser.parse_args()

    try:
        text, count, alike = build(args)
    except DatabaseError as e:
        print("make_database: %s" % e, file=sys.stderr)
        return 2

    for key, image, reason in alike:
        print("%s: the record %s identifies %s too (the CRC differs): %s"
              % (args.output, key, image, reason), file=sys.stderr)
    data = text.encode("latin-1")
    if args.check:
        try:
            with open(args.output, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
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
    print("%s: %d records" % (args.output, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
