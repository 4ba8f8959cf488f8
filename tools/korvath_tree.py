#!/usr/bin/env python3
"""Shows the layout that KORVATH's tree table gives, to help choose label lengths.

Reads korvath/tree_data.cpp, lays the tree out as the draw pass does (leaves side by side
with one blank column between subtrees, a parent centred over its children, the root on
canvas row 20 and each generation three rows above its parent), and prints the figures
that the picture depends on: the canvas extent, the root's and the group nodes' places,
where chosen labels land, and every pair of labels that overlap.

    tools/korvath_tree.py [--chains N] [--where KEY...]
"""
import argparse
import pathlib
import re
import sys

ROW = re.compile(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)", "([^"]*)"\},\s*$')


def read_rows(path):
    rows = []
    for line in path.read_text(encoding="latin-1").splitlines():
        m = ROW.match(line)
        if m:
            rows.append((int(m.group(1)), m.group(2).replace('\\"', '"'), m.group(3)))
    return rows


def build(rows):
    nodes, open_nodes = [], []
    for level, label, key in rows:
        node = {"level": level, "label": label, "key": key, "children": []}
        while open_nodes and open_nodes[-1]["level"] >= level:
            open_nodes.pop()
        if open_nodes:
            open_nodes[-1]["children"].append(node)
        open_nodes.append(node)
        nodes.append(node)
    return nodes


def lay_out(node, row, col, drawn):
    length = len(node["label"])
    if not node["children"]:
        nxt, centre, x = col + length + 1, col + (length + 1) // 2, col
    else:
        nxt, centres = col, []
        for child in node["children"]:
            nxt, c = lay_out(child, row - 3, nxt, drawn)
            centres.append(c)
        centre = sum(centres) // len(centres)
        x = max(col, centre - length // 2)
    node.update(row=row, x=x, col=col, centre=centre, end=nxt)
    drawn.append(node)
    return nxt, centre


def overlaps(drawn):
    pairs, by_row = [], {}
    for order, node in enumerate(drawn):
        by_row.setdefault(node["row"], []).append((order, node))
    for row, items in by_row.items():
        items.sort(key=lambda item: item[1]["x"])
        for i, (order_a, a) in enumerate(items):
            for order_b, b in items[i + 1:]:
                if b["x"] > a["x"] + len(a["label"]) - 1:
                    break
                first, second = (a, b) if order_a < order_b else (b, a)
                pairs.append((row, first, second))
    return pairs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", default=str(pathlib.Path(__file__).resolve().parent.parent /
                                               "korvath" / "tree_data.cpp"))
    parser.add_argument("--chains", type=int, help="list the chains of group node N (1-8)")
    parser.add_argument("--where", nargs="*", default=[], help="where these keys' labels land")
    args = parser.parse_args()

    rows = read_rows(pathlib.Path(args.table))
    nodes = build(rows)
    root = nodes[0]
    drawn = []
    lay_out(root, 20, 0, drawn)
    leaves = [n for n in nodes if not n["children"]]
    print(f"nodes {len(nodes)}, leaves {len(leaves)}, levels {max(n['level'] for n in nodes)}, "
          f"distinct labels {len(set(n['label'] for n in nodes))}, "
          f"longest label {max(len(n['label']) for n in nodes)}")
    print(f"canvas rows {min(n['row'] for n in nodes)} to {root['row']}, columns "
          f"{min(n['x'] for n in nodes)} to {max(n['x'] + len(n['label']) - 1 for n in nodes)}")
    print(f"root label at columns {root['x']} to {root['x'] + len(root['label']) - 1}, "
          f"centre {root['centre']}")
    for i, group in enumerate(root["children"], 1):
        print(f"  group {i} {group['label']!r:10} from column {group['col']:4}, "
              f"centre {group['centre']:4}, label at {group['x']}")
    for key in args.where:
        for n in nodes:
            if n["key"] == key:
                print(f"{key}: {n['label']!r} on row {n['row']}, columns {n['x']} to "
                      f"{n['x'] + len(n['label']) - 1}")
    pairs = overlaps(drawn)
    print(f"{len(pairs)} overlapping labels:")
    for row, first, second in pairs:
        print(f"  row {row:4}: {first['label']!r} ({first['key']}) at {first['x']} is overwritten "
              f"from column {second['x']} by {second['label']!r} ({second['key']})")
    if args.chains:
        group = root["children"][args.chains - 1]
        for head in group["children"]:
            leaf = head
            while leaf["children"]:
                leaf = leaf["children"][0]
            print(f"  column {head['col']:4} centre {head['centre']:4} {head['key']:9} "
                  f"leaf {leaf['label']!r} ({len(leaf['label'])})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
