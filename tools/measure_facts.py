#!/usr/bin/env python3
"""How well `quarvel --identify` reads what the images of the ROM collection say about
themselves: their kind, BIOS maker and version.

    tools/measure_facts.py [--quarvel build/quarvel/quarvel] [--shared ../shared] [--list]

Every image of ../shared/roms is identified alone, every pair of ../shared/rom-pairs given
with --interleave, and one more run names all the halves of the pairs as plain images to
see which pairs are found. What each image should give comes from the collection and the
images themselves, independently of QUARVEL's reader:

- kind: "system" for every image but those whose top is no BIOS entry point (the lower
  parts of IBM's PS/1 flash images), "system" for every pair;
- maker: the maker the manifest's BIOS variant names, else the one this script's table
  below gives (read by hand from the image's own copyright and sign-on texts), else the
  first maker named in a copyright or sign-on in the image's top 8 KiB, else none;
- version family: where the variant names a version ("Award Modular BIOS v4.50G",
  "PhoenixBIOS 4.04 - Revision 1.06.842", "AMIBIOS 6 (071595)"), its first number must
  stand in the version or the identification line QUARVEL reports;
- version read by hand: where the variant names none, the number of the version the
  image's own sign-on carries, as this script's second table below gives it (read by hand
  from the image's texts), must stand there likewise.

It also counts the images and pairs whose facts give a version at all. --list prints each
disagreement, and the images and pairs without a version. Needs only Python 3 and a built
quarvel.
"""

import argparse
import csv
import json
import os
import re
import subprocess
import sys

from rom_collection import interleave, program_path

# Images whose top 64 KiB is no system BIOS.
NOT_SYSTEM = {
    "ibmps1es/F80000_DE.BIN", "ibmps1es/F80000_FR.BIN", "ibmps1es/F80000_PT.BIN",
    "ibmps1es/F80000_SE.BIN",
}

# The maker named by images whose variant names none, where the image's top 8 KiB does
# not name it plainly, read by hand from the image's texts; None where the image names no
# maker at all.
BY_HAND = {
    "3302": "NCR", "acer100t": "Acer", "acera1g": "Acer", "acerm1": "Acer", "acerm3a": "Acer",
    "acerp3": "Acer", "acerv10": "Acer", "acerv30": "Acer", "acerv35n": "Acer",
    "acerv60n": "Acer", "acerv62x": "Acer", "v12p": "Acer", "c747": "Tandon",
    "siemens": "Tandon", "dtk": "DTK", "dtk386": "DTK", "europc": "Schneider",
    "gdc212m": "GoldStar", "genxt": None, "hed919": None, "openxt": None, "pcxt": None,
    "pravetz16s": None, "iskra3104": None, "gw286ct": "C&T", "pc5086": "C&T",
    "pc5286": "C&T", "ltxt": "Central Point", "lxt3": "Central Point", "m19": "Olivetti",
    "mvi486": "Mylex", "mxl7t": "Micoms System", "openat": "FOSCO", "p3120": "Philips",
    "pc3086": "Amstrad", "pc2086": "Amstrad", "pc4i": "NCR", "pc8": "NCR", "pc916sx": "NCR",
    "super16te": "Patterson Labs", "svc386sxp1": "SVC", "svc486wb": "SVC",
    "tandy": "Phoenix", "tandy1000hx": "Phoenix", "v20xt": "Peter K\u00f6hlmann",
    "valuepoint433": "Phoenix", "xenon": "NORMEREL PRODUCTION & SERVICES",
    "ibmps1es": "IBM", "pb286": "ERSO", "p3345": "Philips", "cmdpc30": "Commodore",
    "wellamerastar": "Award", "maz1016": "IBM", "spc6000a": "Award",
    "v86p": "Award", "ftbaby286": "AMI", "ft286": "AMI", "ecs386": "AMI", "ataripc4": "AMI",
    "ap440fx": "AMI", "cu430hx": "AMI", "dellhannibalp": "AMI", "gw2kma": "AMI",
    "gw2kte": "AMI", "pb680": "AMI", "pcv90": "AMI", "rubyusb": "AMI", "tc430hx": "AMI",
    "vs440fx": "AMI",
}

# The number of the version an image's own texts carry where its variant names none, read
# by hand from its strings (of a pair, keyed by its even half).
VERSION_BY_HAND = {
    "3302/f800-setup_ncr3.5-013190.bin": "3.5",  # "NCR3.5" below the reset jump
    "pc4i/NCR_PC4i_BIOSROM_1985.BIN": "2.3",
    "pc8/ncr_35117_u127_vers.4-2.bin": "4.6",
    "pc916sx/ncr_386sx_u46-17_7.3.bin": "7.3",
    "m24/olivetti_m24_bios_version_1.44_low_even.bin": "1.44",  # "Resident Diagnostics"
    "m19/BIOS.BIN": "3.62",
    "m19/Olivetti M19 Resident Diagnostics Rev 3.71.BIN": "3.71",
    "ama932j/ami.bin": "1.1",  # "ARCHE TECHNOLOGIES INC   VER 1.1"
    "ecs386v/PANDA_386V.BIN": "1.3",  # "PANDA386V V1.3 2/22/94"
    "vi15g/vi15gr23.rom": "2.30",  # "Vi15G R2.30"
    "vect486vl/aa0500.ami": "AA.05.00",  # "AMIBIOS Revision   : ", "AA.05.00"
    "acerv60n/V60NE5.BIN": "2.1",  # "P6   200V2.1 06/10/97" after the BIOS ID
    "acerv62x/v62xc0s1.bin": "2.1",
    "ibmatpx/BIOS ROM - PhoenixBIOS A286 - Version 1.01 - Even.bin": "1.01",
    "xenon/addx-bios-7-71-i28f001.bin": "7.71",  # "Version 7.71 (C) ADD-X 98"
    "p3120/philips_p3120.bin": "3.13",  # "Philips ROM BIOS Version " prints "3.13"
    "pc3086/fc00.bin": "1.2",  # "Amstrad PC3086 ", "K (V1.2)"
    "pc2086/40179.ic129": "1.4",
    "pb286/LB_V332P.BIN": "3.32P",  # "FERSO PC-400 BIOSVERSION 3.32P"
    "wellamerastar/W_3.031_L.BIN": "3.031",  # "WELLS AMERICAN CORP. ... WAC 3.031"
}

# Makers as a variant or a copyright names them, first match wins.
MAKER_NAMES = [
    ("AMI", r"AMIBIOS|\bAMI\b|American Megatrends|\(C\) ?AMI|A\.M\.I\."),
    ("Award", r"(?i)award software|award modular|\bAward\b"),
    ("Phoenix", r"(?i)phoenix"),
    ("MR BIOS", r"MR BIOS|Microid"),
    ("Quadtel", r"(?i)quadtel"),
    ("GLaBIOS", r"GLaBIOS"),
    ("Acer", r"Acer BIOS|(?i:acer inc)"),
    ("IBM", r"(?i)(?<!not )copr\. ibm|copyright ibm|\(c\) copyright ibm|ibm corp"),
    ("Compaq", r"(?i)compaq"),
    ("Olivetti", r"(?i)olivetti"),
    ("Tandon", r"(?i)tandon"),
]

VERSION_NUMBER = re.compile(r"\d+(?:\.\d+)+[A-Za-z]*|\b\d{6}\b|(?<=AMIBIOS )\d\b")


def maker_named(text):
    for maker, pattern in MAKER_NAMES:
        if re.search(pattern, text):
            return maker
    return None


def segment_maker(data):
    """The first maker a copyright or sign-on of the top 8 KiB names; for AMI's compressed
    BIOSes, which keep no readable copyright, their AMIBIOSC or AMIBOOT mark."""
    top = data[0xE000:].decode("latin-1")
    for text in re.findall(r"[\x20-\x7e]{6,}", top):
        if re.search(r"(?i)copr|\(c\)|copyright|bios", text):
            maker = maker_named(text)
            if maker:
                return maker
    if re.search(rb"AMIBIOSC\d{4}|AMIBOOT", data):
        return "AMI"
    return None


def top_maker(path):
    return segment_maker(open(path, "rb").read()[-65536:])


def expected_maker(shared, folder, path, variant):
    """The maker an image should give, and where that was learnt."""
    maker = maker_named(variant) if variant else None
    if maker:
        return maker, "variant"
    if folder in BY_HAND:
        return BY_HAND[folder], "by hand"
    return top_maker(os.path.join(shared, "roms", path)), "top 8 KiB"


def version_family(variant):
    """The first number of the version a variant names, or None."""
    match = VERSION_NUMBER.search(variant or "")
    if not match or not re.search(r"(?i)bios|award|phoenix|ami|mr ", variant):
        return None
    return match.group(0)


def family_found(family, facts):
    said = " ".join(
        t for t in (facts.get("version"), facts.get("id_string"), " ".join(facts["dates"])) if t)
    said = said.replace("/", "")
    if re.fullmatch(r"\d{6}", family):
        return family in said or family in (facts.get("id_string") or "")
    if re.fullmatch(r"\d", family):  # "AMIBIOS 6": the core's major version
        return bool(re.search(r"AMIBIOS %s\." % family, facts.get("version") or ""))
    return family.lower() in said.lower()


def identify(quarvel, cwd, args):
    env = dict(os.environ, QUARVEL_DATA_DIR=os.path.join(os.path.dirname(__file__), "..", "data"))
    run = subprocess.run([program_path(quarvel), "--identify", "--json", "--top", "0"] + args,
                         cwd=cwd, env=env, capture_output=True)
    if run.returncode not in (0, 1):
        sys.exit("quarvel --identify failed: " + run.stderr.decode(errors="replace"))
    return json.loads(run.stdout)["images"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quarvel", default=os.path.join(here, "..", "build", "quarvel", "quarvel"))
    parser.add_argument("--shared", default=os.path.join(here, "..", "..", "shared"))
    parser.add_argument("--list", action="store_true", help="print each disagreement")
    options = parser.parse_args()
    roms = os.path.join(options.shared, "roms")
    pairs_dir = os.path.join(options.shared, "rom-pairs")
    manifest = list(csv.DictReader(open(os.path.join(roms, "MANIFEST.tsv")), delimiter="\t"))
    pairs = list(csv.DictReader(open(os.path.join(pairs_dir, "PAIRS.tsv")), delimiter="\t"))

    cases = []  # (name, folder, report, expected kind, expected maker, variant)
    reports = identify(options.quarvel, roms, [row["path"] for row in manifest])
    for row, report in zip(manifest, reports):
        folder = row["path"].split("/")[0]
        kind = "other" if row["path"] in NOT_SYSTEM else "system"
        maker, source = expected_maker(options.shared, folder, row["path"], row["bios_variant"])
        cases.append((row["path"], row["path"], report, kind, maker, source,
                      row["bios_variant"]))
    pair_args = [name for row in pairs for name in (row["even"], row["odd"])]
    for row, report in zip(pairs, identify(options.quarvel, pairs_dir, ["--interleave"] + pair_args)):
        folder = row["even"].split("/")[0]
        maker = maker_named(row["bios_variant"] + " " + row["machine"].split("]")[-1])
        source = "variant"
        if folder in BY_HAND:
            maker, source = BY_HAND[folder], "by hand"
        elif maker is None:
            source = "top 8 KiB"
            even = open(os.path.join(pairs_dir, row["even"]), "rb").read()
            odd = open(os.path.join(pairs_dir, row["odd"]), "rb").read()
            maker = segment_maker(interleave(even, odd)[-65536:])
        cases.append((row["even"] + " + odd", row["even"], report, "system", maker, source,
                      row["bios_variant"]))

    kind_right = versions = version_right = by_hand = by_hand_right = given = 0
    makers = {}  # source: [right, of]
    wrong = []
    unversioned = []
    for name, key, report, kind, maker, source, variant in cases:
        facts = report["facts"]
        kind_right += facts["kind"] == kind
        tally = makers.setdefault(source, [0, 0])
        tally[1] += 1
        if facts["maker"] == maker:
            tally[0] += 1
        else:
            wrong.append("maker   %-50s %s, expected %s" % (name[:50], facts["maker"], maker))
        family = version_family(variant)
        if family:
            versions += 1
            if family_found(family, facts):
                version_right += 1
            else:
                wrong.append("version %-50s %r %r, expected %s (%s)" % (
                    name[:50], facts["version"], facts["id_string"], family, variant))
        elif key in VERSION_BY_HAND:
            by_hand += 1
            if family_found(VERSION_BY_HAND[key], facts):
                by_hand_right += 1
            else:
                wrong.append("version %-50s %r %r, expected %s (read by hand)" % (
                    name[:50], facts["version"], facts["id_string"], VERSION_BY_HAND[key]))
        if facts["version"]:
            given += 1
        else:
            unversioned.append("no version %-47s %s, %r" % (
                name[:47], facts["maker"], facts["id_string"]))
        if facts["kind"] != kind:
            wrong.append("kind    %-50s %s, expected %s" % (name[:50], facts["kind"], kind))

    # The halves of every pair as plain images, odd halves first and in reverse order.
    halves = [row["even"] for row in pairs] + [row["odd"] for row in reversed(pairs)]
    found = {(r["image"], r.get("odd_image")) for r in identify(options.quarvel, pairs_dir, halves)
             if r.get("paired") == "found"}
    pairs_found = sum((row["even"], row["odd"]) in found for row in pairs)

    # Each half alone says it is one.
    halves_said = sum(identify(options.quarvel, pairs_dir, [half])[0]["facts"]["kind"] == "half"
                      for half in halves)

    total = len(cases)
    print("images and pairs: %d (%d images, %d pairs)" % (total, len(manifest), len(pairs)))
    print("kind right:       %d of %d" % (kind_right, total))
    print("maker right:      %d of %d" % (sum(t[0] for t in makers.values()), total))
    for source, (right, of) in sorted(makers.items()):
        print("  expected from %-10s %d of %d" % (source + ":", right, of))
    print("version family:   %d of %d whose variant names a version" % (version_right, versions))
    print("version by hand:  %d of %d whose variant names none, read by hand" % (
        by_hand_right, by_hand))
    print("version given:    %d of %d" % (given, total))
    print("halves alone said to be halves: %d of %d" % (halves_said, len(halves)))
    print("pairs found among their halves: %d of %d" % (pairs_found, len(pairs)))
    if options.list:
        for line in wrong + unversioned:
            print(line)


if __name__ == "__main__":
    main()
