#!/usr/bin/env python3
"""Writes QUARVEL's two screen layouts, data/quarvel1.scr and data/quarvel2.scr.

quarvel1.scr is the record display inside the main window (22 rows by 78 columns): each
record field stands on the line below the machine field of its pair, and rows 2 to 5 from
column 38 to 68 stay free for the verdict. quarvel2.scr is the printed listing form: rows 1
to 11, laid out for 132-column paper.
"""
import os
import re
import sys

PAIRS = [("Model Id", "model"), ("BIOS Date", "date"), ("Part Number", "part_number"),
         ("Compatibility", "compatibility"), ("Copyright", "copyright"),
         ("OEM Revision", "oem_revision")]


class Layout:
    def __init__(self):
        self.lines = []

    def text(self, row, col, text):
        self.lines.append(f'txtfield({row},{col},{len(text)},"{text}")')

    def field(self, name, kind, row, col, length):
        self.lines.append(f"field({name},{kind},{row},{col},{length})")

    def write(self, path):
        with open(path, "w", newline="") as out:
            out.write("".join(line + "\r\n" for line in self.lines))


def record_display():
    lay = Layout()
    lay.text(0, 1, "Database entry")
    lay.field("bios_sig_file", "str", 0, 16, 8)
    lay.text(0, 56, "Overall match")
    lay.field("match", "int", 0, 70, 3)
    lay.text(0, 73, "%")
    lay.text(1, 1, "PC")
    lay.field("pc", "str", 1, 16, 61)
    for row, (label, name) in enumerate([("BIOS", "bios_id"), ("Source", "source"),
                                         ("Dated", "bios_id_date"),
                                         ("Compared with", "data_source")], start=2):
        lay.text(row, 1, label)
        lay.field(name, "str", row, 16, 21)
    lay.text(7, 1, "Field")
    lay.text(7, 15, "Addr")
    lay.text(7, 22, "Text (upper line: your ROM, lower: database)")
    lay.text(7, 72, "Match")
    row = 8
    for label, name in PAIRS:
        lay.text(row, 1, label)
        lay.field("cur_" + name, "str", row, 22, 49)
        lay.field("pct_" + name, "int", row, 72, 3)
        lay.text(row, 75, "%")
        lay.text(row + 1, 3, "database")
        lay.field("addr_" + name, "str", row + 1, 15, 5)
        lay.field(name, "str", row + 1, 22, 49)
        row += 2
    lay.text(row, 1, "CRC")
    lay.field("cur_crc", "str", row, 22, 4)
    lay.text(row + 1, 3, "database")
    lay.field("addr_crc", "str", row + 1, 15, 5)
    lay.field("crc", "str", row + 1, 22, 4)
    lay.lines.append("windowsize(22,78)")
    return lay


def listing_form():
    lay = Layout()
    lay.text(1, 10, "Signature:")
    lay.field("bios_sig_file", "str", 1, 21, 8)
    lay.text(1, 31, "PC:")
    lay.field("pc", "str", 1, 35, 96)
    lay.text(2, 10, "BIOS:")
    lay.field("bios_id", "str", 2, 21, 50)
    lay.text(2, 72, "Dated:")
    lay.field("bios_id_date", "str", 2, 79, 52)
    lay.text(3, 10, "Source:")
    lay.field("source", "str", 3, 21, 110)
    lay.text(4, 10, "Field")
    lay.text(4, 26, "Address")
    lay.text(4, 35, "Text in the ROM")
    row = 5
    for label, name in [("BIOS Date", "date"), ("Model Id", "model"),
                        ("Part Number", "part_number"), ("Compatibility", "compatibility"),
                        ("Copyright", "copyright"), ("OEM Revision", "oem_revision")]:
        lay.text(row, 10, label)
        lay.field("addr_" + name, "str", row, 26, 5)
        lay.field(name, "str", row, 35, 96)
        row += 1
    lay.text(row, 10, "CRC from")
    lay.field("addr_crc", "str", row, 26, 5)
    lay.field("crc", "str", row, 35, 4)
    lay.lines.append("windowsize(12,132)")
    return lay


def check_record_display(lay):
    for line in lay.lines:
        m = re.match(r"(field|txtfield)\((.*)\)$", line)
        if not m:
            continue
        args = m.group(2).split(",")
        if m.group(1) == "field":
            row, col, length = int(args[2]), int(args[3]), int(args[4])
        else:
            row, col, length = int(args[0]), int(args[1]), int(args[2])
        assert row < 22 and col + length <= 78, line
        if 2 <= row <= 5:
            assert col + length <= 38 or col >= 69, "verdict area: " + line


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    display = record_display()
    check_record_display(display)
    display.write(os.path.join(data, "quarvel1.scr"))
    listing_form().write(os.path.join(data, "quarvel2.scr"))


if __name__ == "__main__":
    main()
