#!/usr/bin/python3
"""Times the similarity measures a user would reach for in a script, over a file of text
pairs ("first<TAB>second" lines): difflib's SequenceMatcher ratio (the same gestalt
measure) and python3-levenshtein's ratio (C, another measure). Prints one JSON object:
nanoseconds per pair, the best of several rounds, and those of an empty loop over the
same pairs (what the interpreter alone costs)."""

import difflib
import json
import sys
import time

import Levenshtein


def best_time_ns(work, pairs, rounds):
    best = None
    for _ in range(rounds):
        start = time.perf_counter_ns()
        work(pairs)
        elapsed = time.perf_counter_ns() - start
        best = elapsed if best is None else min(best, elapsed)
    return best / len(pairs)


def by_difflib(pairs):
    for a, b in pairs:
        difflib.SequenceMatcher(None, a, b).ratio()


def by_levenshtein(pairs):
    ratio = Levenshtein.ratio
    for a, b in pairs:
        ratio(a, b)


def empty_loop(pairs):
    for a, b in pairs:
        pass


def main():
    with open(sys.argv[1], encoding="ascii") as source:
        pairs = [tuple(line.rstrip("\n").split("\t")) for line in source]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print(json.dumps({
        "pairs": len(pairs),
        "difflib_ns": best_time_ns(by_difflib, pairs, rounds),
        "levenshtein_ns": best_time_ns(by_levenshtein, pairs, rounds * 4),
        "empty_loop_ns": best_time_ns(empty_loop, pairs, rounds * 4),
    }))


if __name__ == "__main__":
    main()
