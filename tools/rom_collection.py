"""What the database tools share: the 64 KiB segment of an image, interleaved EPROM pairs,
the lines of the database file, and `quarvel --identify --json` run on a database.

tools/make_database.py makes the database with these, tools/measure_records.py and
tools/measure_facts.py measure it.
"""

import json
import os
import shutil
import subprocess
import tempfile

SEGMENT = 65536
RECORD_PREFIX = 'known_bios("'
RECORD_SUFFIX = '")'
SEPARATOR = '","'


def segment_of(data):
    """The last 64 KiB of an image, over FFh padding where it is shorter: what QUARVEL
    reads as segment F000h."""
    data = data[-SEGMENT:]
    return b"\xff" * (SEGMENT - len(data)) + data


def interleave(even, odd):
    """The image of a pair: byte 2k is the even half's byte k, byte 2k+1 the odd half's."""
    out = bytearray(len(even) * 2)
    out[0::2] = even
    out[1::2] = odd
    return bytes(out)


def record_values(line):
    """The values of a known_bios line of the database file, or None for another line."""
    if not (line.startswith(RECORD_PREFIX) and line.endswith(RECORD_SUFFIX)):
        return None
    return line[len(RECORD_PREFIX):-len(RECORD_SUFFIX)].split(SEPARATOR)


def format_record_line(values):
    return RECORD_PREFIX + SEPARATOR.join(values) + RECORD_SUFFIX


def program_path(program):
    """A program named by a path, as it is found from another folder; a bare name is looked
    for on the PATH."""
    return os.path.abspath(program) if os.sep in program else program


class IdentifyFailed(Exception):
    """quarvel --identify ended with a status other than 0 or 1."""

    def __init__(self, status, stderr):
        super().__init__(status)
        self.status = status
        self.stderr = stderr  # bytes


def identify(quarvel, database, paths, top):
    """The entry of `quarvel --identify --json --top TOP` for each image path, by the path as
    given. `database` is the database file's bytes; quarvel reads it as quarvel.dba in a
    folder of its own, where it runs. OSError when quarvel cannot be run, IdentifyFailed
    when it fails."""
    work = tempfile.mkdtemp(prefix="quarvel-identify.")
    try:
        with open(os.path.join(work, "quarvel.dba"), "wb") as f:
            f.write(database)
        # Paths as quarvel sees them from its own folder.
        given = {os.path.abspath(path): path for path in paths}
        run = subprocess.run([program_path(quarvel), "--identify", "--json", "--top", str(top)] + list(given),
                             cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             check=False)
    finally:
        shutil.rmtree(work)
    if run.returncode not in (0, 1):
        raise IdentifyFailed(run.returncode, run.stderr)
    report = json.loads(run.stdout.decode("latin-1"))
    return {given[entry["image"]]: entry for entry in report["images"]}
