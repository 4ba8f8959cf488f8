#!/usr/bin/python3
"""The performance figures of the three programs, each measured side by side with its peer
or its limit in one run and printed as a ratio. Started by bench/run_bench.sh, which builds
the programs and installs the Python peers first.

    run_bench.py BUILD_DIR WORK_DIR [--quick]

--quick takes fewer rounds (for trying the script out; the figures are noisier).
Also: run_bench.py --peak-rss OUT -- COMMAND...   runs COMMAND, then writes its peak
resident memory in KiB into OUT (used to measure KORVATH inside tmux).
"""

import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SHARED_ROMS = os.environ.get("QUARVEL_ROMS_DIR", os.path.join(ROOT, "..", "shared", "roms"))
CORES = os.cpu_count() or 1


def peak_rss_main(argv):
    out, command = argv[0], argv[2:]
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    with open(out + ".pid", "w") as f:
        f.write(str(pid))
    _, status, usage = os.wait4(pid, 0)
    with open(out, "w") as f:
        f.write("%d %d\n" % (usage.ru_maxrss, os.waitstatus_to_exitcode(status)))


def run_measured(command, cwd, env=None):
    """Runs a command with its output thrown away: (wall seconds, peak RSS in KiB, status)."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(command, cwd=cwd, env=env, stdout=null, stderr=null,
                                 stdin=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_maxrss, child.returncode


def program_env():
    env = dict(os.environ)
    env["QUARVEL_DATA_DIR"] = "/nonexistent-quarvel-data"  # the current directory's files only
    env.pop("QUARVEL_ROM", None)
    return env


def benchmark_json(build, filters, extra_env, min_time):
    binary = os.path.join(build, "bench", "benchmarks")
    env = dict(os.environ)
    env.update(extra_env)
    output = subprocess.run(
        [binary, "--benchmark_filter=" + filters, "--benchmark_format=json",
         "--benchmark_min_time=%g" % min_time],
        env=env, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    found = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("error_occurred"):
            raise RuntimeError("%s: %s" % (entry["name"], entry.get("error_message", "failed")))
        found[entry["name"]] = entry
    return found


def seconds(entry):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry["real_time"] * scale


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, peer, project, ratio, goal):
        self.rows.append((figure, peer, project, ratio, goal))
        print("  %s: %s | %s | %s" % (figure, project, ratio, goal), file=sys.stderr, flush=True)

    def print(self):
        heads = ("figure", "peer or limit", "project", "ratio", "goal")
        print("| " + " | ".join(heads) + " |")
        print("|" + "---|" * len(heads))
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


# --- similarity ----------------------------------------------------------------------------

def similarity_rows(table, build, work, quick):
    rounds = 2 if quick else 5
    peers = {}
    for length in (48, 300):
        out = subprocess.run([sys.executable, os.path.join(HERE, "similarity_peers.py"),
                              os.path.join(work, "pairs-%d.txt" % length), str(rounds)],
                             check=True, stdout=subprocess.PIPE).stdout
        peers[length] = json.loads(out)
    found = benchmark_json(build, "BM_SimilarityPairs", {"QUARVEL_BENCH_PAIRS_DIR": work},
                           0.2 if quick else 1.0)
    ours = {}
    for length in (48, 300):
        entry = found["BM_SimilarityPairs/%d" % length]
        # Both sides read the same file: a different count means they measured different
        # pairs, and the ratio would mean nothing.
        if int(entry["pairs"]) != peers[length]["pairs"]:
            raise RuntimeError("pairs-%d.txt: the project measured %d pairs, the peers %d"
                               % (length, int(entry["pairs"]), peers[length]["pairs"]))
        ours[length] = seconds(entry) * 1e9 / entry["pairs"]
    table.add("similarity, 48-character pairs",
              "Python difflib SequenceMatcher.ratio: %.0f ns a pair" % peers[48]["difflib_ns"],
              "%.0f ns a pair" % ours[48],
              "%.0fx as fast" % (peers[48]["difflib_ns"] / ours[48]), ">= 100x")
    for length in (48, 300):
        lev = peers[length]["levenshtein_ns"]
        table.add("similarity, %d characters" % length,
                  "python3-levenshtein ratio: %.0f ns a pair (%.0f ns of it the loop)"
                  % (lev, peers[length]["empty_loop_ns"]),
                  "%.0f ns a pair" % ours[length],
                  "%.2fx as fast" % (lev / ours[length]), ">= 2x")


# --- the comparison pass ---------------------------------------------------------------------

def comparison_pass_row(table, build, quick):
    found = benchmark_json(build, "BM_RankRecords|BM_ComparisonPassHeadless", {},
                           0.5 if quick else 2.0)
    rank = seconds(found["BM_RankRecords/0/real_time"])  # on every core, as the pass scores
    passes = [entry for name, entry in found.items() if name.startswith("BM_ComparisonPassHeadless")]
    headless = seconds(passes[0])
    table.add("headless comparison pass on 100,000 records",
              "rank_records alone, on all cores as the pass: %.0f ms" % (rank * 1000),
              "%.0f ms" % (headless * 1000),
              "%.2fx" % (headless / rank), "<= 1.3x")
    # The same work without the ranking's sort and name lookup: the scores of every record
    # on all cores, timed in turns with the pass in the same rounds (medians).
    turns = benchmark_json(build, "BM_ComparisonPassVsScoring", {}, 0.1)
    entry = next(iter(turns.values()))
    table.add("headless comparison pass on 100,000 records, against the scoring alone",
              "candidate_scores of every record on all cores: %.1f ms" % entry["scoring_ms"],
              "%.1f ms" % entry["pass_ms"], "%.2fx" % entry["pass_vs_scoring"], "<= 1.3x")


class Tmux:
    """A private tmux server with one 80x25 session running one command."""

    def __init__(self, command, cwd):
        self.dir = tempfile.mkdtemp(prefix="quarvel-bench-tmux-")
        self.socket = os.path.join(self.dir, "socket")
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g remain-on-exit on\nset -g status off\n"
                    "set -g default-terminal tmux-256color\nset -sg escape-time 0\n")
        self.base = ["tmux", "-S", self.socket, "-f", conf]
        shell = "env TERM=tmux-256color QUARVEL_DATA_DIR=/nonexistent-quarvel-data " + command
        subprocess.run(self.base + ["new-session", "-d", "-s", "main", "-x", "80", "-y", "25",
                                    "-c", cwd, shell], check=True)

    def screen(self):
        return subprocess.run(self.base + ["capture-pane", "-p", "-t", "main"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(
                                  "utf-8", "replace")

    def keys(self, *keys):
        subprocess.run(self.base + ["send-keys", "-t", "main"] + list(keys), check=True)

    def wait_for(self, texts, timeout_s):
        """Seconds until every text shows, polling the pane; None when the time ran out."""
        start = time.perf_counter()
        while time.perf_counter() - start < timeout_s:
            shown = self.screen()
            if all(text in shown for text in texts):
                return time.perf_counter() - start
            time.sleep(0.002)
        return None

    def close(self):
        subprocess.run(self.base + ["kill-server"], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


def menu_item_three_row(table, build, work, quick):
    quarvel = os.path.join(build, "quarvel", "quarvel")
    db_dir = os.path.join(work, "db-100k")
    rom = os.path.join(work, "bench.rom")
    runs = 3 if quick else 5
    identify = []
    shown = []
    session = Tmux(shlex.quote(quarvel) + " --rom " + shlex.quote(rom), db_dir)
    try:
        if session.wait_for(["Absolute Best Match"], 60) is None:
            raise RuntimeError("QUARVEL's main menu did not show")
        for _ in range(runs):
            identify.append(run_measured([quarvel, "--identify", rom], db_dir, program_env())[0])
            start = time.perf_counter()
            session.keys("A")
            if session.wait_for(["Press F10 for next worst match", "Overall match"], 600) is None:
                raise RuntimeError("menu item 3 showed no record")
            shown.append(time.perf_counter() - start)
            session.keys("Escape")
            if session.wait_for(["Absolute Best Match"], 60) is None:
                raise RuntimeError("the main menu did not come back")
            time.sleep(0.1)
    finally:
        session.close()
    key, ident = statistics.median(shown), statistics.median(identify)
    table.add("menu item 3 on 100,000 records, key to first record in tmux",
              "--identify of the same image and data: %.2f s" % ident, "%.2f s" % key,
              "%.2fx" % (key / ident), "<= 1.1x")


# --- KORVATH's scrolling --------------------------------------------------------------------

def korvath_scroll_row(table, build):
    found = benchmark_json(build, "BM_KorvathScrollRowDense", {}, 0.2)
    kinds = [found["BM_KorvathScrollRowDense/%d" % kind] for kind in range(3)]
    sent, row = kinds[0]["bytes_per_step"], kinds[0]["new_row_bytes"]
    table.add("KORVATH, one row of scroll in the dense part",
              "the bytes of the newly shown row: %.0f" % row,
              "%.0f bytes a step (a terminal without bce: %.0f; without csr: %.0f)"
              % (sent, kinds[1]["bytes_per_step"], kinds[2]["bytes_per_step"]),
              "%.2fx" % (sent / row), "<= 2x")


# --- memory and cores -------------------------------------------------------------------------

def images_for_memory(work):
    images = []
    if os.path.isdir(SHARED_ROMS):
        for folder, _, files in os.walk(SHARED_ROMS):
            for name in files:
                if name not in ("README.md", "MANIFEST.tsv"):
                    images.append(os.path.join(folder, name))
    if not images:
        copies = os.path.join(work, "image-copies")
        os.makedirs(copies, exist_ok=True)
        for k in range(64):
            path = os.path.join(copies, "copy%02d.rom" % k)
            if not os.path.exists(path):
                shutil.copy(os.path.join(work, "bench.rom"), path)
            images.append(path)
    return sorted(images)


def identify_memory_row(table, build, work, quick):
    quarvel = os.path.join(build, "quarvel", "quarvel")
    db_dir = os.path.join(work, "db-100k")
    images = images_for_memory(work)
    rounds = 1 if quick else 3

    def peak(some):
        return min(run_measured([quarvel, "--identify"] + some, db_dir, program_env())[1]
                   for _ in range(rounds))

    one = peak(images[:1])
    # From as many images as keep every core busy to all of them: what each image adds.
    busy = images[:min(len(images) - 1, 2 * CORES)]
    some = peak(busy)
    wall, every, _ = run_measured([quarvel, "--identify"] + images, db_dir, program_env())
    growth = (every - some) / (len(images) - len(busy)) / 1024
    table.add("--identify, %d images x 100,000 records" % len(images),
              "one image: peak RSS %.0f MB; %d images: %.0f MB" % (one / 1024, len(busy), some / 1024),
              "peak RSS %.0f MB (%.1f s), %.3f MB more per image" % (every / 1024, wall, growth),
              "%.2fx %d images'" % (every / some, len(busy)), "flat in the number of images")


def big_database_row(table, build, work):
    quarvel = os.path.join(build, "quarvel", "quarvel")
    korvath = os.path.join(build, "korvath", "korvath")
    db_dir = os.path.join(work, "db-1m")
    size = os.path.getsize(os.path.join(db_dir, "quarvel.dba"))
    wall, rss, _ = run_measured([quarvel, "--identify", os.path.join(work, "bench.rom")], db_dir,
                                program_env())
    rss_bytes = rss * 1024
    table.add("database of 1,000,000 records (%.0f MB), --identify" % (size / 1e6),
              "the file's size", "peak RSS %.0f MB, %.1f s" % (rss_bytes / 1e6, wall),
              "%.2fx the file" % (rss_bytes / size), "<= 2x")
    # Many images at once on all cores (each image's best N kept, the threads shared out),
    # and long rankings (the names looked up once for every image).
    images = images_for_memory(work)[:2 * CORES]
    for top, what in ((None, ""), (1000, ", --top 1000")):
        options = ["--top", str(top)] if top else []
        wall, rss, _ = run_measured([quarvel, "--identify"] + options + images, db_dir,
                                    program_env())
        table.add("database of 1,000,000 records, --identify of %d images on all cores%s"
                  % (len(images), what),
                  "the file's size", "peak RSS %.0f MB, %.1f s" % (rss * 1024 / 1e6, wall),
                  "%.2fx the file" % (rss * 1024 / size), "<= 2x")

    out = os.path.join(tempfile.mkdtemp(prefix="quarvel-bench-korvath-"), "rss")
    command = " ".join(shlex.quote(a) for a in
                       [sys.executable, os.path.abspath(__file__), "--peak-rss", out, "--",
                        korvath])
    session = Tmux(command, db_dir)
    state = ""
    try:
        if session.wait_for(["press any key to begin"], 30) is None:
            raise RuntimeError("KORVATH's help did not show")
        start = time.perf_counter()
        session.keys("Enter")
        loaded = session.wait_for(["F10:Select"], 300)
        if loaded is None:
            state = ", still loading after %.0f s" % (time.perf_counter() - start)
            with open(out + ".pid") as f:
                pid = f.read().strip()
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        korvath_rss = int(line.split()[1])
            os.kill(int(pid), 15)
        else:
            state = ", loaded in %.1f s" % loaded
            session.keys("Escape")
        for _ in range(600):
            if os.path.exists(out) and os.path.getsize(out) > 0:
                break
            time.sleep(0.05)
        if loaded is not None:
            with open(out) as f:
                korvath_rss = int(f.read().split()[0])
    finally:
        session.close()
    table.add("database of 1,000,000 records, KORVATH", "the file's size",
              "peak RSS %.0f MB%s" % (korvath_rss * 1024 / 1e6, state),
              "%.2fx the file" % (korvath_rss * 1024 / size), "<= 2x")


def cores_row(table, build, work, quick):
    quarvel = os.path.join(build, "quarvel", "quarvel")
    db_dir = os.path.join(work, "db-100k")
    rom = os.path.join(work, "bench.rom")
    # The program with an image that is not there: start-up, reading and parsing the
    # database, and the end, without an image's work.
    missing = os.path.join(work, "no-such-image.rom")
    runs = {}
    for _ in range(3 if quick else 7):
        for name, threads, image in (("one", "1", rom), ("every", "0", rom),
                                     ("load_one", "1", missing), ("load_every", "0", missing)):
            runs.setdefault(name, []).append(run_measured(
                [quarvel, "--identify", "--threads", threads, image], db_dir, program_env())[0])
    t = {name: statistics.median(times) for name, times in runs.items()}
    found = benchmark_json(build, "BM_IdentifyBenchImage|BM_LoadBenchDatabase",
                           {"QUARVEL_BENCH_DATA_DIR": work}, 0.5 if quick else 2.0)
    alone = seconds(found["BM_IdentifyBenchImage/1/real_time"])
    shared = seconds(found["BM_IdentifyBenchImage/0/real_time"])
    table.add("--identify of one image against 100,000 records, all cores vs one",
              "the number of cores: %d" % CORES,
              "the program: %.0f ms on one thread, %.0f ms on all cores; the image's work alone "
              "(in-process, the same db-100k file): %.0f ms, %.0f ms"
              % (t["one"] * 1000, t["every"] * 1000, alone * 1000, shared * 1000),
              "the program %.1fx faster, the work %.1fx (%.0f%% of the cores)"
              % (t["one"] / t["every"], alone / shared, 100 * alone / shared / CORES),
              "one image uses all cores")
    load_one = seconds(found["BM_LoadBenchDatabase/1/real_time"])
    load_every = seconds(found["BM_LoadBenchDatabase/0/real_time"])
    table.add("loading the 100,000-record database (%.0f MB), all cores vs one"
              % (os.path.getsize(os.path.join(db_dir, "quarvel.dba")) / 1e6),
              "the program on all cores: %.0f ms" % (t["every"] * 1000),
              "the program without an image: %.0f ms on one thread, %.0f ms on all cores; "
              "reading and parsing alone (in-process, memory reused): %.0f ms, %.0f ms"
              % (t["load_one"] * 1000, t["load_every"] * 1000, load_one * 1000,
                 load_every * 1000),
              "%.0f%% of the program; reading and parsing %.1fx faster on all cores"
              % (100 * t["load_every"] / t["every"], load_one / load_every),
              "parse on all cores where that pays")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--peak-rss":
        peak_rss_main(sys.argv[2:])
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    quick = "--quick" in sys.argv[3:]
    table = Table()
    print("Measuring (%d cores)..." % CORES, file=sys.stderr, flush=True)
    similarity_rows(table, build, work, quick)
    menu_item_three_row(table, build, work, quick)
    comparison_pass_row(table, build, quick)
    korvath_scroll_row(table, build)
    identify_memory_row(table, build, work, quick)
    big_database_row(table, build, work)
    cores_row(table, build, work, quick)
    table.print()


if __name__ == "__main__":
    main()
