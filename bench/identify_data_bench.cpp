// --identify's parts on the files the benchmark run makes (bench/make_bench_data.py): the
// database of 100,000 records that the program is timed with, and its ROM image. Loading
// the database (reading the file and parsing it) and the image's work (the exact matches
// and the best five), each on one thread and on every core, so that the program's figure
// can be taken apart. QUARVEL_BENCH_DATA_DIR names the files' directory (else the build's
// bench-data); without the files the benchmarks fail.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/parallel.h"
#include "host/files.h"
#include "host/rom_window.h"
#include "quarvel/identify.h"
#include "records/signature_db.h"

namespace {

std::string data_dir() {
    if (const char* env = std::getenv("QUARVEL_BENCH_DATA_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    return BENCH_DATA_DIR;
}

std::string database_path() {
    return data_dir() + "/db-100k/quarvel.dba";
}

// The table and the image, read once; `error` says why they are not there.
struct BenchData {
    std::optional<records::SignatureTable> table;
    quarvel::RomImage rom{};
    std::string error;

    BenchData() {
        auto text = host::read_file(database_path());
        if (!text) {
            error = text.error().message + " (bench/run_bench.sh makes it)";
            return;
        }
        auto parsed = records::parse_signature_file(std::move(text->bytes), database_path(), 0);
        if (!parsed) {
            error = parsed.error().message;
            return;
        }
        auto image = host::load_rom_image(data_dir() + "/bench.rom");
        if (!image) {
            error = image.error().message + " (bench/run_bench.sh makes it)";
            return;
        }
        table = std::move(parsed).value();
        rom = image->bytes;
    }
};

const BenchData& bench_data() {
    static const BenchData data;
    return data;
}

// Reading the database file and parsing it, with the count line checked: what --identify
// does before it looks at an image.
void BM_LoadBenchDatabase(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto text = host::read_file(database_path());
        if (!text) {
            state.SkipWithError(text.error().message.c_str());
            return;
        }
        auto parsed =
            records::parse_signature_file(std::move(text->bytes), database_path(), threads);
        if (!parsed || !records::check_count_line(*parsed, database_path())) {
            state.SkipWithError("the benchmark database does not read");
            return;
        }
        benchmark::DoNotOptimize(parsed->records.size());
    }
    state.counters["threads"] = base::thread_count(threads);
}
BENCHMARK(BM_LoadBenchDatabase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The image's work against the loaded database.
void BM_IdentifyBenchImage(benchmark::State& state) {
    const BenchData& data = bench_data();
    if (!data.error.empty()) {
        state.SkipWithError(data.error.c_str());
        return;
    }
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarvel::identify_image(*data.table, data.rom, 5, threads));
    }
    state.counters["threads"] = base::thread_count(threads);
    state.counters["records"] = static_cast<double>(data.table->records.size());
}
BENCHMARK(BM_IdentifyBenchImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
