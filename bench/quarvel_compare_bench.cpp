// QUARVEL's comparison pass over a generated database of 100,000 records: the cost of
// scoring one record, and the whole pass (scoring, ranking and the score lines) into the
// headless back end and into a real terminal back end on a pseudo-terminal. The score
// lines must not make the terminal the bottleneck: the terminal pass reports its time
// next to the headless pass's, and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <variant>

#include "base/parallel.h"
#include "console/console.h"
#include "console/popup_menu.h"
#include "host/headless_backend.h"
#include "host/host.h"
#include "host/terminal_backend.h"
#include "quarvel/app.h"
#include "quarvel/best_match.h"
#include "quarvel/identify.h"
#include "quarvel/scoring.h"

namespace {

using records::SignatureRecord;

constexpr int database_records = 100000;

std::string pick(std::mt19937& random, std::initializer_list<const char*> texts) {
    auto it = texts.begin();
    std::advance(it, static_cast<long>(random() % texts.size()));
    return *it;
}

// Records shaped like real ones: a few vendors' texts in variants, at a handful of
// addresses, most of the AT model, with dates and revisions all over.
SignatureRecord generated_record(std::mt19937& random, int n) {
    char text[64];
    SignatureRecord r;
    r.pc = "Generated PC " + std::to_string(n);
    r.bios_id = pick(random, {"Award 3.0", "Phoenix 1.10", "AMI 1989", "Quadtel 3.05"});
    r.source = "benchmark";
    r.bios_id_date = "1990";
    std::snprintf(text, sizeof text, "GEN%05d", n);
    r.bios_sig_file = text;
    r.addr_date = "FFFF5";
    std::snprintf(text, sizeof text, "%02u/%02u/%02u", 1 + static_cast<unsigned>(random() % 12),
                  1 + static_cast<unsigned>(random() % 28),
                  80 + static_cast<unsigned>(random() % 15));
    r.date = text;
    r.addr_model = "FFFFE";
    r.model = pick(random, {"FC", "FC", "FC", "FE", "FF", "FB"});
    r.addr_part_number = pick(random, {"FE000", "FE008", "FE010"});
    std::snprintf(text, sizeof text, "%02uX%04u", static_cast<unsigned>(random() % 100),
                  static_cast<unsigned>(random() % 10000));
    r.part_number = text;
    r.addr_compatibility = pick(random, {"FE00E", "FE020", "FE040"});
    r.compatibility = pick(random, {"IBM COMPATIBLE", "IBM COMPATIBLE 286 BIOS", "COMPATIBLE BIOS",
                                    "IBM PC COMPATIBLE", ""});
    r.addr_copyright = pick(random, {"FE060", "FE080", "FE0A0"});
    r.copyright = pick(random, {"COPR. IBM 1981", "Copyright (C) 1985 Phoenix Technologies Ltd",
                                "(C) 1988 Award Software Inc.", "Copyright (C) 1989 AMI",
                                "(c) Quadtel Corp. 1987"});
    r.addr_oem_revision = "FE0D0";
    std::snprintf(text, sizeof text, "REV %u.%02u", static_cast<unsigned>(random() % 5),
                  static_cast<unsigned>(random() % 100));
    r.oem_revision = text;
    r.addr_crc = "F0000";
    r.crc = "0000";
    return r;
}

void put(quarvel::RomImage& rom, std::string_view address, std::string_view text) {
    std::uint16_t offset = quarvel::rom_offset_of(address);
    for (char c : text) {
        rom[offset] = static_cast<std::uint8_t>(c);
        offset = static_cast<std::uint16_t>(offset + 1);
    }
}

struct Workload {
    records::SignatureTable table;
    quarvel::RomImage rom{};
    std::vector<std::size_t> all;
};

// One database and one ROM for every benchmark: the ROM carries record 7's texts.
const Workload& workload() {
    static const Workload shared = [] {
        Workload w;
        std::mt19937 random(20261222);
        w.table.records.reserve(database_records);
        for (int n = 0; n < database_records; ++n) {
            w.table.records.push_back(generated_record(random, n));
        }
        w.table.bios_count = database_records;
        for (std::size_t i = 0; i < w.rom.size(); ++i) {
            w.rom[i] = static_cast<std::uint8_t>(0x80 + (i * 13) % 0x60);
        }
        const records::RecordView r = w.table.records[7];
        for (auto [address, text] : {std::pair{r.addr_date, r.date},
                                     {r.addr_part_number, r.part_number},
                                     {r.addr_compatibility, r.compatibility},
                                     {r.addr_copyright, r.copyright},
                                     {r.addr_oem_revision, r.oem_revision}}) {
            put(w.rom, address, text);
        }
        w.rom[0xFFFE] = 0xFC;
        for (std::size_t i = 0; i < w.table.records.size(); ++i) {
            w.all.push_back(i);
        }
        return w;
    }();
    return shared;
}

void BM_ScoreRecord(benchmark::State& state) {
    const Workload& w = workload();
    std::size_t i = 0;
    for (auto _ : state) {
        quarvel::RecordScore scored = quarvel::score_record(w.table.records[i], w.rom);
        benchmark::DoNotOptimize(scored.score);
        i = (i + 1) % w.table.records.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreRecord);

void BM_ScoreRecordWithScreenValues(benchmark::State& state) {
    const Workload& w = workload();
    quarvel::ScreenValues values;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarvel::score_record(w.table.records[i], w.rom, values));
        i = (i + 1) % w.table.records.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScoreRecordWithScreenValues);

// The ranking of menu item 3 alone, on one thread and on every core (as the pass scores).
void BM_RankRecords(benchmark::State& state) {
    const Workload& w = workload();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarvel::rank_records(w.table, w.rom, false, threads));
    }
    state.SetItemsProcessed(state.iterations() * database_records);
}
BENCHMARK(BM_RankRecords)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scoring of every record alone, on one thread and on every core: the work the pass
// cannot do without.
void BM_CandidateScores(benchmark::State& state) {
    const Workload& w = workload();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarvel::candidate_scores(w.table, w.rom, w.all, threads));
    }
    state.SetItemsProcessed(state.iterations() * database_records);
}
BENCHMARK(BM_CandidateScores)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// --identify's work for one image against the whole database, in-process: the exact
// matches and the best five, on one thread and on every core.
void BM_IdentifyOneImageGenerated(benchmark::State& state) {
    const Workload& w = workload();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarvel::identify_image(w.table, w.rom, 5, threads));
    }
    state.counters["threads"] = base::thread_count(threads);
}
BENCHMARK(BM_IdentifyOneImageGenerated)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pass as menu item 3 runs it, with QUARVEL's windows on `host`; seconds taken,
// the last frame brought to the display included.
double timed_pass(host::Host& host) {
    const Workload& w = workload();
    console::Console con(host);
    quarvel::Quarvel app(con);
    console::WindowSpec main_window;
    main_window.number = quarvel::main_window_number;
    main_window.screen_attr = quarvel::start_color;
    main_window.frame_attr = quarvel::start_color;
    main_window.frame = console::double_line_frame;
    main_window.height = 24;
    con.create_window(main_window);
    console::open_status_line(con, quarvel::status_line_attr, "benchmark");
    app.database = w.table;
    app.database_count = database_records;
    host::RomWindow rom;
    rom.bytes = w.rom;
    host.set_rom(rom);
    host.flush(true);

    auto start = std::chrono::steady_clock::now();
    quarvel::comparison_pass(app, w.all);
    host.flush(true);
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

double headless_pass() {
    host::Host host(std::make_unique<host::HeadlessBackend>(), host::HostSettings{});
    return timed_pass(host);
}

void BM_ComparisonPassHeadless(benchmark::State& state) {
    workload();
    for (auto _ : state) {
        state.SetIterationTime(headless_pass());
    }
    state.SetItemsProcessed(state.iterations() * database_records);
}
BENCHMARK(BM_ComparisonPassHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The headless pass against the scoring alone on every core (candidate_scores of every
// record: the work the pass cannot do without), timed in turns in the same rounds so that
// both see the same machine; the medians of the rounds and their ratio.
void BM_ComparisonPassVsScoring(benchmark::State& state) {
    const Workload& w = workload();
    std::vector<double> pass_s;
    std::vector<double> scoring_s;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(quarvel::candidate_scores(w.table, w.rom, w.all, 0));
        scoring_s.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        pass_s.push_back(headless_pass());
        state.SetIterationTime(pass_s.back());
    }
    auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    state.counters["pass_ms"] = median(pass_s) * 1000;
    state.counters["scoring_ms"] = median(scoring_s) * 1000;
    state.counters["pass_vs_scoring"] = median(pass_s) / median(scoring_s);
}
BENCHMARK(BM_ComparisonPassVsScoring)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(41);

struct TerminalRun {
    double terminal_s = 0;
    double headless_s = 0;
    std::size_t bytes_shown = 0;
    bool ok = false;
};

// Runs the pass in a child process whose controlling terminal is a new pseudo-terminal
// of 80x25, through the real terminal back end, and once into the headless back end for
// comparison. The parent plays the terminal: it takes everything the child writes.
TerminalRun terminal_pass() {
    TerminalRun run;
    int report[2];
    if (::pipe(report) != 0) {
        return run;
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        return run;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setenv("TERM", "xterm-256color", 1);
        double times[2] = {0, 0};
        times[1] = headless_pass();
        {
            auto backend = host::open_terminal_backend();
            if (!backend) {
                std::fprintf(stderr, "%s\n", backend.error().message.c_str());
                ::_exit(1);
            }
            host::Host host(std::move(backend).value(), host::HostSettings{});
            times[0] = timed_pass(host);
        }  // the terminal is given back here
        if (::write(report[1], times, sizeof times) != static_cast<ssize_t>(sizeof times)) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    char buffer[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        int ready = ::poll(&p, 1, 1000);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready > 0) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                run.bytes_shown += static_cast<std::size_t>(n);
                continue;
            }
            break;  // the child closed the terminal
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            break;
        }
    }
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    double times[2] = {0, 0};
    run.ok = ::read(report[0], times, sizeof times) == static_cast<ssize_t>(sizeof times);
    run.terminal_s = times[0];
    run.headless_s = times[1];
    ::close(report[0]);
    ::close(master);
    return run;
}

void BM_ComparisonPassTerminal(benchmark::State& state) {
    workload();  // made before the fork, so the child does not make it again
    double headless_total = 0;
    double terminal_total = 0;
    double bytes = 0;
    for (auto _ : state) {
        TerminalRun run = terminal_pass();
        if (!run.ok) {
            state.SkipWithError("the pass on a pseudo-terminal did not report");
            break;
        }
        state.SetIterationTime(run.terminal_s);
        terminal_total += run.terminal_s;
        headless_total += run.headless_s;
        bytes += static_cast<double>(run.bytes_shown);
    }
    state.SetItemsProcessed(state.iterations() * database_records);
    if (headless_total > 0) {
        state.counters["headless_ms"] =
            benchmark::Counter(headless_total * 1000, benchmark::Counter::kAvgIterations);
        state.counters["terminal_vs_headless"] = terminal_total / headless_total;
        state.counters["bytes_to_terminal"] =
            benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_ComparisonPassTerminal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
