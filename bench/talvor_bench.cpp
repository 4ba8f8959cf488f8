// TALVOR on generated databases of 100,000 and 1,000,000 records: the translation's
// throughput next to a plain copy of the same file, and the peak memory of the real
// program, which stays flat as the database grows (the location sets are bounded).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "host/plain_console.h"
#include "talvor/talvor.h"

namespace {

namespace fs = std::filesystem;

// One directory per database size, made once per benchmark process and removed at exit.
class Databases {
  public:
    // Removal goes through the error_code overload, so a directory that cannot be deleted does not
    // throw out of the destructor.
    ~Databases() {
        std::error_code ec;
        for (const auto& [records, dir] : dirs_) {
            fs::remove_all(dir, ec);
        }
    }

    // The first call for a size makes and fills the directory, and later calls find it in dirs_.
    // The benchmarks call this before their timing loops, so writing the database is not part of a
    // measured time.
    const fs::path& directory(int records) {
        auto found = dirs_.find(records);
        if (found != dirs_.end()) {
            return found->second;
        }
        // mkdtemp() replaces the six X characters in place, which is why the path is held in a
        // string that can be changed.
        std::string pattern = (fs::temp_directory_path() / "talvor-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        fs::path dir = pattern;
        write_database(dir / "QUARVEL.DBA", records);
        return dirs_.emplace(records, dir).first->second;
    }

  private:
    // Records that look like real ones, with a few thousand distinct addresses per
    // field type (below the 8000 a set may hold), some of them below F000h.
    static void write_database(const fs::path& path, int records) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        for (int n = 0; n < records; ++n) {
            // The unsigned product wraps at 32 bits and scatters consecutive n the same way on
            // every run. For n = 1, a is 2654435761, (a >> 4) % 6000 is 2235, and adding A000h
            // gives A8BBh, printed as FA8BB.
            unsigned a = static_cast<unsigned>(n) * 2654435761u;
            // The address fields use different shifts of a, so they do not move in step. One
            // record in 100 has its start address at E0000h or up to 499 above it, the others at
            // F0000h or higher.
            std::fprintf(out,
                         "known_bios(\"Machine model %d\",\"BIOS version %d.%02d\",\"Submitter "
                         "%d\",\"19%02d\",\"SIG%05d\",\"F%04X\",\"%02d/%02d/%02d\",\"FFFFE\","
                         "\"%02X\",\"F%04X\",\"%07u\",\"F%04X\",\"IBM COMPATIBLE %d\",\"%05X\","
                         "\"COPYRIGHT (C) %d VENDOR %d, INC.\",\"F%04X\",\"REV %d\",\"F%04X\","
                         "\"%04x\")\r\n",
                         n % 9000, n % 7, n % 100, n % 500, 80 + n % 20, n % 100000,
                         (a >> 4) % 6000u + 0xa000u, 1 + n % 12, 1 + n % 28, 80 + n % 20,
                         0xf8u + static_cast<unsigned>(n) % 8u, (a >> 8) % 5000u + 0xa000u,
                         a % 10000000u, (a >> 12) % 4000u + 0xa000u, n % 50,
                         n % 100 == 0 ? 0xe0000u + (a >> 16) % 500u : 0xf0000u + (a >> 16) % 7000u,
                         1980 + n % 20, n % 300, (a >> 6) % 3000u + 0xa000u, n % 40, a % 0x10000u,
                         a & 0xffffu);
        }
        std::fprintf(out, "bios_count(%d)\r\n", records);
        std::fclose(out);
    }

    // Map nodes stay where they are when others are added, so the references directory() has
    // returned remain valid.
    std::map<int, fs::path> dirs_;
};

// The object is built at the first call and destroyed at normal process exit, which is when the
// directories are removed.
Databases& databases() {
    static Databases all;
    return all;
}

// The translation in-process, console output collected in memory.
void BM_TalvorTranslate(benchmark::State& state) {
    int records = static_cast<int>(state.range(0));
    const fs::path& dir = databases().directory(records);
    auto bytes = static_cast<std::int64_t>(fs::file_size(dir / "QUARVEL.DBA"));
    for (auto _ : state) {
        // A new console for each round keeps the collected output of one round from adding to the
        // next.
        host::PlainConsole console = host::PlainConsole::in_memory(false);
        talvor::RunOptions options;
        options.directory = dir.string();
        int code = talvor::run_translation(options, console);
        if (code != talvor::exit_complete) {
            // SkipWithError() records the failure but does not leave the loop, hence the break.
            state.SkipWithError("the translation stopped");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["report_bytes"] = static_cast<double>(fs::file_size(dir / "QUARVELS.TXT"));
}
// The argument is the record count read by state.range(0). The benchmarks use the same two sizes
// and so share the generated files.
BENCHMARK(BM_TalvorTranslate)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The yardstick: copying the database file with a 64 KiB buffer.
void BM_CopyDatabaseFile(benchmark::State& state) {
    int records = static_cast<int>(state.range(0));
    const fs::path& dir = databases().directory(records);
    fs::path source = dir / "QUARVEL.DBA";
    // The copy lies beside the source, so both are on the same file system.
    fs::path target = dir / "COPY.TMP";
    auto bytes = static_cast<std::int64_t>(fs::file_size(source));
    // Allocated once, outside the measured loop.
    std::string buffer(64 * 1024, '\0');
    for (auto _ : state) {
        int in = open(source.c_str(), O_RDONLY);
        int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (;;) {
            ssize_t n = read(in, buffer.data(), buffer.size());
            if (n <= 0) {
                break;
            }
            if (write(out, buffer.data(), static_cast<std::size_t>(n)) != n) {
                state.SkipWithError("copy failed");
                break;
            }
        }
        close(in);
        close(out);
    }
    // Deleted after the timing; left in place, it would take up disk space until the process ends.
    fs::remove(target);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_CopyDatabaseFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The real program as a child process; its peak resident memory from wait4().
void BM_TalvorProgramPeakMemory(benchmark::State& state) {
    int records = static_cast<int>(state.range(0));
    const fs::path& dir = databases().directory(records);
    long peak_kb = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) {
                // _exit() skips the exit handlers inherited from the parent. With exit() the child
                // would destroy the static Databases and delete the files the parent still needs.
                _exit(126);
            }
            // The child's output would otherwise mix with the benchmark's own report.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execl(TALVOR_BIN, TALVOR_BIN, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        // wait4() gives the usage of this one child, so an earlier, larger run cannot raise the
        // figure.
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        // On Linux ru_maxrss is in kilobytes, as the counter's name says.
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    state.counters["peak_rss_kB"] = static_cast<double>(peak_kb);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(dir / "QUARVEL.DBA")));
}
// One run gives the peak. The work happens in another process, so the rate must come from elapsed
// time and not from this process's CPU time.
BENCHMARK(BM_TalvorProgramPeakMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
