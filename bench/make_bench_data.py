#!/usr/bin/python3
"""Makes the inputs of the benchmark run in a directory: databases of generated records,
a ROM image that carries the texts of one of them, and the text pairs the similarity
benchmarks compare. Everything is made from fixed seeds, so every run measures the same.

    make_bench_data.py DIR

DIR/db-100k/quarvel.dba    100,000 records (plus the layout files beside it)
DIR/db-1m/quarvel.dba      1,000,000 records
DIR/bench.rom              64 KiB, the texts of record GEN00007 at their addresses
DIR/pairs-48.txt           text pairs, one "first<TAB>second" line each
DIR/pairs-300.txt
"""

import os
import random
import shutil
import sys

VENDORS = ["Award 3.0", "Phoenix 1.10", "AMI 1989", "Quadtel 3.05"]
MODELS = ["FC", "FC", "FC", "FE", "FF", "FB"]
COMPATIBILITY = ["IBM COMPATIBLE", "IBM COMPATIBLE 286 BIOS", "COMPATIBLE BIOS",
                 "IBM PC COMPATIBLE", ""]
COPYRIGHT = ["COPR. IBM 1981", "Copyright (C) 1985 Phoenix Technologies Ltd",
             "(C) 1988 Award Software Inc.", "Copyright (C) 1989 AMI",
             "(c) Quadtel Corp. 1987"]


def generated_record(rng, n):
    """The nineteen fields of record n: a few vendors' texts in variants, at a handful of
    addresses, most of the AT model, dates and revisions all over."""
    return [
        "Generated PC %d" % n,
        rng.choice(VENDORS),
        "benchmark",
        "1990",
        "GEN%05d" % n,
        "FFFF5",
        "%02d/%02d/%02d" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(80, 94)),
        "FFFFE",
        rng.choice(MODELS),
        rng.choice(["FE000", "FE008", "FE010"]),
        "%02dX%04d" % (rng.randrange(100), rng.randrange(10000)),
        rng.choice(["FE00E", "FE020", "FE040"]),
        rng.choice(COMPATIBILITY),
        rng.choice(["FE060", "FE080", "FE0A0"]),
        rng.choice(COPYRIGHT),
        "FE0D0",
        "REV %d.%02d" % (rng.randrange(5), rng.randrange(100)),
        "F0000",
        "0000",
    ]


def write_database(path, count):
    rng = random.Random(20261222)
    kept = None
    with open(path, "w", newline="", encoding="latin-1") as out:
        lines = []
        for n in range(count):
            fields = generated_record(rng, n)
            if n == 7:
                kept = fields
            lines.append('known_bios("' + '","'.join(fields) + '")\r\n')
            if len(lines) == 10000:
                out.write("".join(lines))
                lines = []
        out.write("".join(lines))
        out.write("bios_count(%d)\r\n" % count)
    return kept


def write_rom(path, record):
    """A ROM of filler bytes that carries the record's five texts and the model byte FC."""
    rom = bytearray((0x80 + (i * 13) % 0x60) & 0xFF for i in range(65536))
    for address, text in ((record[5], record[6]), (record[9], record[10]),
                          (record[11], record[12]), (record[13], record[14]),
                          (record[15], record[16])):
        offset = int(address[-4:], 16)
        for k, c in enumerate(text.encode("latin-1")):
            rom[(offset + k) & 0xFFFF] = c
    rom[0xFFFE] = 0xFC
    with open(path, "wb") as out:
        out.write(rom)


ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./()-,"


def mutated(rng, text):
    """The text with about a fifth of its characters replaced, dropped or doubled, cut or
    padded back to its length: a text like the first one, as a ROM's often is."""
    out = []
    for c in text:
        roll = rng.random()
        if roll < 0.08:
            out.append(rng.choice(ALPHABET))
        elif roll < 0.14:
            continue
        elif roll < 0.20:
            out.append(c)
            out.append(rng.choice(ALPHABET))
        else:
            out.append(c)
    while len(out) < len(text):
        out.append(rng.choice(ALPHABET))
    return "".join(out[:len(text)])


def write_pairs(path, length, count, seed):
    """Pairs of one length: a third unrelated texts, a third a text and a mutated copy, a
    third a text and the same text shifted by a few characters."""
    rng = random.Random(seed)
    with open(path, "w", encoding="ascii") as out:
        for k in range(count):
            first = "".join(rng.choice(ALPHABET) for _ in range(length))
            kind = k % 3
            if kind == 0:
                second = "".join(rng.choice(ALPHABET) for _ in range(length))
            elif kind == 1:
                second = mutated(rng, first)
            else:
                shift = rng.randint(1, max(1, length // 8))
                second = ("".join(rng.choice(ALPHABET) for _ in range(shift)) + first)[:length]
            out.write(first + "\t" + second + "\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bench_data.py DIR")
    top = sys.argv[1]
    data_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    for name, count in (("db-100k", 100000), ("db-1m", 1000000)):
        directory = os.path.join(top, name)
        os.makedirs(directory, exist_ok=True)
        record = write_database(os.path.join(directory, "quarvel.dba"), count)
        for layout in ("quarvel1.scr", "quarvel2.scr"):
            shutil.copy(os.path.join(data_dir, layout), directory)
    write_rom(os.path.join(top, "bench.rom"), record)
    write_pairs(os.path.join(top, "pairs-48.txt"), 48, 3000, 48)
    write_pairs(os.path.join(top, "pairs-300.txt"), 300, 600, 300)


if __name__ == "__main__":
    main()
