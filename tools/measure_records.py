#!/usr/bin/env python3
"""Measures how well a signature database identifies the public ROM collection.

Over the images of ../shared/roms (MANIFEST.tsv) and the interleaved pairs of
../shared/rom-pairs (PAIRS.tsv), it drives the real `quarvel --identify --json` with the
database given and reports:

- leave one out: for every system BIOS image, its own records are left out and the image is
  identified with the rest. How often the best match is a BIOS of the right maker, and of
  the right version family; how often the best match's texts (bios_id, copyright, part
  number, revision) name the right maker.
- the number of fields that fail the text rule (tools/check_texts, built with the project);
- the number of exact matches on images that are not the record's own, and the groups of
  images that a record identifies exactly with the CRC equal (images identical over the
  record's range).

How it judges (the same for every database, so that two runs compare):

- An image is a system BIOS when the byte at FFFF0h is a far jump (EAh); the others (the
  PS/1 language ROMs, for example) are left out of the figures.
- Images are counted once per distinct 64 KiB segment; a pair is interleaved here, ROM byte
  2k = the even file's byte k, 2k+1 = the odd file's, and its last 64 KiB taken.
- A record's own image is an image it identifies exactly with the CRC equal: such a record
  covers bytes equal to its source's over its whole range. An image's own records are all
  records that identify it so; leaving them out leaves what a user with this BIOS, not yet
  in the database, would see.
- The maker of an image is read from its texts by the patterns of MAKERS below: every
  printable run that names a maker counts, a copyright notice (a run with a copyright
  mark) three times; the maker with the most wins, ties go to the earlier maker in the
  list. "IBM" counts only when no other maker is named, because clones copy IBM's notices.
  The manifest's bios_variant decides instead when it names a maker.
- The version family is the maker with the major version and first minor digit of its
  version text ("Award 4.5" for v4.51PG, "Phoenix 1.1" for ROM BIOS PLUS 1.10, "MR BIOS
  1.4"); for AMI the core of its AMIBIOSC identifier ("AMI 6" for AMIBIOSC0627), else the
  core date at FFFF5h ("AMI 07/25/94": AMI names its older cores by date); for IBM the
  model byte. Without a version number, the year of the date at FFFF5h. The
  family comes from the image's texts only, so that images of one version agree whether
  or not the manifest names it.
- The best match's maker and family are those of its own image. A record that identifies
  no image of the collection or the Debian images is judged by its texts instead.

Usage: tools/measure_records.py [--quarvel BIN] [--database FILE] [--json OUT]
"""

import argparse
import collections
import csv
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from rom_collection import IdentifyFailed, identify, interleave, record_values, segment_of

DATE_OFFSET = 0xFFF5
JUMP_OFFSET = 0xFFF0
MODEL_OFFSET = 0xFFFE
DEBIAN_IMAGES = ("/usr/share/seabios/bios.bin", "/usr/share/seabios/bios-256k.bin",
                 "/usr/share/seabios/bios-microvm.bin", "/usr/share/bochs/BIOS-bochs-latest",
                 "/usr/share/bochs/BIOS-bochs-legacy", "/usr/share/bochs/BIOS-qemu-latest")

# Makers in order of precedence, each with the patterns its texts show.
MAKERS = [
    ("AMI", r"American Megatrends|AMIBIOS|AMIBOOT|\(C\) ?(?:\d{4}[-,]?(?:\d{2,4})?,? ?)?AMI\b|"
            r"\bAMI\b(?: ?BIOS|, Inc| Inc)|, AMI\."),
    ("Award", r"Award Software|AWARD SOFTWARE|Award BootBlock|Award Modular|\(C\) ?Award\b|"
              r"AWARD (?:PM|BIOS)|Award Plug and Play"),
    ("Phoenix", r"Phoenix Technologies|Phoenix Software|PhoenixBIOS|Phoenix ROM BIOS|"
                r"PHOENIX|Phoenix NuBIOS|Phoenix Tech"),
    ("MR BIOS", r"Microid Research|MR BIOS|\bMRI\b"),
    ("Quadtel", r"Quadtel|QUADTEL"),
    ("Compaq", r"COMPAQ|Compaq"),
    ("Olivetti", r"Olivetti|OLIVETTI"),
    ("Acer", r"Acer Incorporated|ACER INC|Acer INC|Acer Inc"),
    ("Tandon", r"Tandon Corporation|TANDON"),
    ("Tandy", r"Tandy|TANDY"),
    ("Zenith", r"Zenith|ZENITH"),
    ("AT&T", r"AT&T"),
    ("Amstrad", r"Amstrad|AMSTRAD"),
    ("Toshiba", r"Toshiba|TOSHIBA"),
    ("Epson", r"Epson|EPSON|SEIKO"),
    ("DTK", r"DTK|Datatech|DATATECH|ERSO"),
    ("Chips and Technologies", r"Chips and Technologies|CHIPS AND TECHNOLOGIES|"
                               r"Chips & Technologies"),
    ("Commodore", r"Commodore|COMMODORE"),
    ("Hewlett-Packard", r"Hewlett-Packard|HEWLETT-PACKARD|Hewlett Packard"),
    ("NCR", r"NCR CORP|NCR Corp"),
    ("Dell", r"Dell Computer|DELL COMPUTER|Dell Inc"),
    ("Juko", r"Juko|JUKO"),
    ("Faraday", r"Faraday|FARADAY"),
    ("Sergey Kiselev", r"Sergey Kiselev|Turbo XT BIOS"),
    ("GLaBIOS", r"GLaBIOS"),
    ("SeaBIOS", r"SeaBIOS"),
    ("Bochs", r"Bochs|BOCHS"),
    ("Wyse", r"Wyse|WYSE"),
    ("Samsung", r"Samsung|SAMSUNG"),
    ("Philips", r"Philips|PHILIPS"),
    ("Siemens", r"Siemens|SIEMENS"),
    ("Leading Edge", r"Leading Edge|LEADING EDGE"),
    ("Kaypro", r"Kaypro|KAYPRO"),
    ("Sanyo", r"Sanyo|SANYO"),
    ("Intel", r"Intel Corporation|INTEL CORPORATION"),
    ("IBM", r"IBM Corp|IBM CORP|COPR\. IBM|COPYRIGHT IBM|Copyright IBM"),
]
MAKER_PATTERNS = [(name, re.compile(pattern)) for name, pattern in MAKERS]
COPYRIGHT_MARK = re.compile(r"(?i)copyright|copr\.|\(c\)")
VERSION_NUMBER = re.compile(r"(?:[Vv]ersion|VERSION|Ver\.?|VER\.?|Release|[Vv]|BIOS|PLUS) ?"
                            r"(\d{1,2})\.(\d)")


MODULAR_VERSION = re.compile(r"Modular BIOS v(\d)\.(\d)")


def printable_runs(segment, min_chars=4):
    """The runs of printable ASCII bytes, without texts read from one chip of two."""
    runs = []
    for match in re.finditer(rb"[\x20-\x7e]{%d,}" % min_chars, segment):
        text = match.group().decode("ascii")
        pairs = sum(1 for i in range(0, len(text) - 1, 2) if text[i] == text[i + 1])
        if len(text) >= 8 and pairs * 10 >= (len(text) // 2) * 8:
            continue
        runs.append(text)
    return runs


def maker_of_texts(texts, variant=""):
    for name, pattern in MAKER_PATTERNS:
        if name != "IBM" and pattern.search(variant):
            return name
    votes = collections.Counter()
    for text in texts:
        for name, pattern in MAKER_PATTERNS:
            found = len(pattern.findall(text))
            if found:
                votes[name] += found * (3 if COPYRIGHT_MARK.search(text) else 1)
    others = [name for name in votes if name != "IBM"]
    if others:
        order = [name for name, _ in MAKERS]
        return max(others, key=lambda name: (votes[name], -order.index(name)))
    return "IBM" if votes["IBM"] else None


def family_of(maker, texts, date, model):
    if maker is None:
        return None
    if maker == "AMI":
        for text in texts:
            core = re.search(r"AMIBIOSC(\d\d)\d\d", text)
            if core:
                return "AMI %d" % int(core.group(1))
        return "AMI " + date
    if maker == "IBM":
        return "IBM " + model
    pattern = dict(MAKER_PATTERNS)[maker]
    candidates = [t for t in texts if pattern.search(t)] + list(texts)
    for text in candidates:
        match = MODULAR_VERSION.search(text) or VERSION_NUMBER.search(text)
        if match:
            return "%s %d.%s" % (maker, int(match.group(1)), match.group(2))
    year = re.search(r"\d\d/\d\d/(\d\d(?:\d\d)?)", date)
    return "%s %s" % (maker, year.group(1)[-2:] if year else "?")


class Image:
    def __init__(self, name, path, segment, variant="", machine="", collection=True):
        self.name = name
        self.path = path
        self.segment = segment
        self.sha = hashlib.sha256(segment).hexdigest()
        self.variant = variant
        self.machine = machine
        self.collection = collection
        self.system = segment[JUMP_OFFSET] == 0xEA
        self.date = segment[DATE_OFFSET:DATE_OFFSET + 8].decode("latin-1")
        self.model = "%02X" % segment[MODEL_OFFSET]
        texts = printable_runs(segment)
        self.maker = maker_of_texts(texts, variant)
        self.family = family_of(self.maker, texts, self.date, self.model)


def load_images(roms, pairs, scratch):
    images = {}

    def add(image):
        if image.sha not in images:
            images[image.sha] = image

    with open(os.path.join(roms, "MANIFEST.tsv"), encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            path = os.path.join(roms, row["path"])
            with open(path, "rb") as rom:
                add(Image(row["path"], path, segment_of(rom.read()), row["bios_variant"],
                          row["machine"]))
    with open(os.path.join(pairs, "PAIRS.tsv"), encoding="utf-8") as f:
        for number, row in enumerate(csv.DictReader(f, delimiter="\t")):
            with open(os.path.join(pairs, row["even"]), "rb") as even, \
                    open(os.path.join(pairs, row["odd"]), "rb") as odd:
                segment = segment_of(interleave(even.read(), odd.read()))
            path = os.path.join(scratch, "pair%02d.rom" % number)
            with open(path, "wb") as out:
                out.write(segment)
            add(Image(row["even"] + " + " + os.path.basename(row["odd"]), path, segment,
                      row["bios_variant"], row["machine"]))
    for path in DEBIAN_IMAGES:
        if os.path.isfile(path):
            with open(path, "rb") as rom:
                add(Image(path, path, segment_of(rom.read()), collection=False))
    return list(images.values())


def read_records(database):
    records = {}
    with open(database, "rb") as f:
        for line in f.read().decode("latin-1").split("\r\n"):
            values = record_values(line)
            if values is not None:
                records[values[4]] = values
    return records


def identify_images(quarvel, database, images, top):
    """quarvel's JSON result for every image, by image path."""
    with open(database, "rb") as f:
        text = f.read()
    try:
        return identify(quarvel, text, [image.path for image in images], top)
    except IdentifyFailed as e:
        sys.exit("measure_records: quarvel --identify failed: " + e.stderr.decode())


def text_rule_failures(check_texts, database, images):
    """The fields that break the text rule, each record's texts checked at their places in
    the images it identifies exactly."""
    if not check_texts or not os.path.isfile(check_texts):
        return None, []
    run = subprocess.run([check_texts, database] + [image.path for image in images],
                         stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, check=False)
    lines = [line for line in run.stdout.decode("latin-1").splitlines() if line.strip()]
    return len(lines), lines


def main():
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    shared = os.path.join(os.path.dirname(project), "shared")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quarvel", default=os.path.join(project, "build", "quarvel", "quarvel"))
    parser.add_argument("--check-texts",
                        default=os.path.join(project, "build", "tools", "check_texts"))
    parser.add_argument("--database", default=os.path.join(project, "data", "quarvel.dba"))
    parser.add_argument("--roms", default=os.path.join(shared, "roms"))
    parser.add_argument("--pairs", default=os.path.join(shared, "rom-pairs"))
    parser.add_argument("--json", help="write every image's judgement to this file")
    parser.add_argument("--verbose", action="store_true", help="list every miss")
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="measure-pairs.")
    try:
        images = load_images(args.roms, args.pairs, scratch)
        records = read_records(args.database)
        results = identify_images(args.quarvel, args.database, images, 40)
        failures, failure_lines = text_rule_failures(args.check_texts, args.database, images)
    finally:
        shutil.rmtree(scratch)
    by_path = {image.path: image for image in images}

    # Each record's own images, and exact matches whose CRC differs.
    own_images = collections.defaultdict(list)
    false_exact = []
    for image in images:
        for match in results[image.path]["exact"]:
            if match["crc_equal"]:
                own_images[match["bios_sig_file"]].append(image)
            elif image.collection:
                false_exact.append((match["bios_sig_file"], image.name))

    def judge_record(key):
        if own_images.get(key):
            source = own_images[key][0]
            return source.maker, source.family
        values = records.get(key, [""] * 19)
        texts = [values[1], values[10], values[12], values[14], values[16]]
        maker = maker_of_texts(texts)
        return maker, family_of(maker, texts, values[6], values[8])

    counted = maker_right = family_right = named_right = unknown = no_candidate = 0
    judged = []
    for image in images:
        if not image.collection or not image.system:
            continue
        if image.maker is None:
            unknown += 1
            continue
        own = {m["bios_sig_file"] for m in results[image.path]["exact"] if m["crc_equal"]}
        best = next((m for m in results[image.path]["best"] if m["bios_sig_file"] not in own),
                    None)
        counted += 1
        entry = {"image": image.name, "maker": image.maker, "family": image.family,
                 "own": sorted(own)}
        if best is None:
            no_candidate += 1
            judged.append(entry)
            continue
        maker, family = judge_record(best["bios_sig_file"])
        values = records.get(best["bios_sig_file"], [""] * 19)
        names = maker_of_texts([values[1], values[10], values[12], values[14], values[16]])
        entry.update({"best": best["bios_sig_file"], "score": best["score"],
                      "best_maker": maker, "best_family": family, "named_maker": names})
        maker_right += maker == image.maker
        family_right += family == image.family
        named_right += names == image.maker
        judged.append(entry)

    same_range = {key: imgs for key, imgs in own_images.items()
                  if len({i.sha for i in imgs if i.collection}) > 1}

    def percent(n):
        return "%d of %d (%.0f%%)" % (n, counted, 100.0 * n / counted if counted else 0)

    print("database: %s (%d records)" % (args.database, len(records)))
    print("images: %d distinct, %d system BIOSes judged, %d without a maker in their texts" %
          (sum(1 for i in images if i.collection), counted, unknown))
    print("leave one out, best match of the right maker:  " + percent(maker_right))
    print("leave one out, best match of the right family: " + percent(family_right))
    print("leave one out, best match's texts name the maker: " + percent(named_right))
    if no_candidate:
        print("leave one out, no other record of the model: %d" % no_candidate)
    print("records that identify a collection image exactly with the CRC equal: %d" %
          sum(1 for key, imgs in own_images.items() if any(i.collection for i in imgs)))
    print("fields failing the text rule: %s" %
          ("not measured (no %s)" % args.check_texts if failures is None else failures))
    if failure_lines:
        by_field = collections.Counter(line.split(" ")[1].rstrip(":") for line in failure_lines)
        print("  by field: " + ", ".join("%s %d" % item for item in sorted(by_field.items())))
    for line in failure_lines[:10] if args.verbose else []:
        print("  " + line)
    print("exact matches on images that are not the record's own: %d" % len(false_exact))
    for key, name in false_exact[:20]:
        print("  %s on %s" % (key, name))
    print("records identifying several distinct images exactly with the CRC equal: %d" %
          len(same_range))
    for key, imgs in sorted(same_range.items()):
        print("  %s: %s" % (key, ", ".join(i.name for i in imgs if i.collection)))
    if args.verbose:
        for entry in judged:
            if entry.get("best_maker") != entry["maker"] or \
                    entry.get("best_family") != entry["family"]:
                print("  miss %s [%s / %s] -> %s [%s / %s]" % (
                    entry["image"], entry["maker"], entry["family"], entry.get("best"),
                    entry.get("best_maker"), entry.get("best_family")))
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"judged": judged, "false_exact": false_exact,
                       "text_rule_failures": failure_lines}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
