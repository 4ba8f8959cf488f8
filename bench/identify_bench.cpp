// quarvel --identify over every image of the shared ROM folder against a database of all
// their records (made with --make-record's own code): the whole program on one thread and
// on all cores, and the identification of one image in-process. Skipped when the folder is
// absent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/rom_window.h"
#include "quarvel/cli.h"
#include "quarvel/identify.h"
#include "quarvel/rom_facts.h"
#include "records/signature_db.h"

namespace {

namespace fs = std::filesystem;

fs::path shared_roms() {
    if (const char* env = std::getenv("QUARVEL_ROMS_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    return SHARED_ROMS_DIR;
}

// The images and a directory holding the database of their records, made once.
struct Corpus {
    std::vector<std::string> images;
    fs::path dir;
    std::string database;
    std::string error;

    Corpus() {
        std::error_code ec;
        fs::path roms = shared_roms();
        if (!fs::is_directory(roms, ec)) {
            error = "no ROM image folder at " + roms.string() + " (or QUARVEL_ROMS_DIR)";
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(roms)) {
            std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "README.md" && name != "MANIFEST.tsv") {
                images.push_back(entry.path().string());
            }
        }
        std::sort(images.begin(), images.end());
        std::size_t records = 0;
        for (std::size_t i = 0; i < images.size(); ++i) {
            // Images that are not system BIOSes get no record, but are identified all the same.
            auto rom = host::load_rom_image(images[i]);
            if (rom && quarvel::rom_kind(rom->bytes) != quarvel::RomKind::system) {
                continue;
            }
            quarvel::CliOutput line =
                quarvel::run_make_record({images[i], ""}, "R" + std::to_string(i));
            if (line.status != 0) {
                error = line.err;
                return;
            }
            database += line.out;
            ++records;
        }
        database += "bios_count(" + std::to_string(records) + ")\r\n";
        std::string pattern = (fs::temp_directory_path() / "identify-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            error = "cannot make a temporary directory";
            return;
        }
        dir = pattern;
        std::ofstream(dir / "quarvel.dba", std::ios::binary) << database;
    }
    ~Corpus() {
        std::error_code ec;
        if (!dir.empty()) {
            fs::remove_all(dir, ec);
        }
    }
};

Corpus& corpus() {
    static Corpus the_corpus;
    return the_corpus;
}

// Runs quarvel --identify --threads N over every image, in the database's directory,
// output thrown away. Gives the exit status.
int run_identify(const Corpus& c, unsigned threads) {
    std::vector<std::string> args = {QUARVEL_BIN, "--identify", "--threads",
                                     std::to_string(threads)};
    args.insert(args.end(), c.images.begin(), c.images.end());
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(c.dir.c_str()) != 0) {
            _exit(127);
        }
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        setenv("QUARVEL_DATA_DIR", "/nonexistent-quarvel-data", 1);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void identify_program(benchmark::State& state, unsigned threads) {
    Corpus& c = corpus();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state) {
        int status = run_identify(c, threads);
        if (status != 0) {
            state.SkipWithError("quarvel --identify did not find every image exactly");
            return;
        }
    }
    state.counters["images"] = static_cast<double>(c.images.size());
    state.counters["records"] = static_cast<double>(c.images.size());
    state.counters["threads"] =
        threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads;
    state.counters["images_per_s"] = benchmark::Counter(
        static_cast<double>(c.images.size() * static_cast<std::size_t>(state.iterations())),
        benchmark::Counter::kIsRate);
}

void BM_IdentifyAllImagesOneThread(benchmark::State& state) {
    identify_program(state, 1);
}
void BM_IdentifyAllImagesAllCores(benchmark::State& state) {
    identify_program(state, 0);
}
BENCHMARK(BM_IdentifyAllImagesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdentifyAllImagesAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// One image against the whole database, in-process: the exact scan and the full ranking.
void BM_IdentifyOneImage(benchmark::State& state) {
    Corpus& c = corpus();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    auto table = records::parse_signature_file(c.database, "quarvel.dba");
    auto rom = host::load_rom_image(c.images.front());
    if (!table.has_value() || !rom.has_value()) {
        state.SkipWithError("the database or the image does not read");
        return;
    }
    const auto& records = table.value();
    const auto& window = rom.value();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarvel::identify_image(records, window.bytes, 5));
    }
    state.counters["records"] = static_cast<double>(records.records.size());
}
BENCHMARK(BM_IdentifyOneImage)->Unit(benchmark::kMillisecond);

}  // namespace
