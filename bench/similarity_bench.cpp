// The similarity measure over text pairs of 48 and of 300 characters: the pairs the
// benchmark run compares with the Python peers (QUARVEL_BENCH_PAIRS_DIR names the
// directory of pairs-48.txt and pairs-300.txt; the benchmark fails when they cannot be
// read), or pairs made here of the same kinds when it is not set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quarvel/similarity.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./()-,";

std::string random_text(std::mt19937& random, std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
        text.push_back(alphabet[random() % alphabet.size()]);
    }
    return text;
}

// A third unrelated texts, a third a text and a copy with about a fifth of its characters
// changed, a third a text and the same text shifted by a few characters.
Pairs made_pairs(std::size_t length, std::size_t count) {
    std::mt19937 random(static_cast<unsigned>(length));
    Pairs pairs;
    for (std::size_t k = 0; k < count; ++k) {
        std::string first = random_text(random, length);
        std::string second;
        if (k % 3 == 0) {
            second = random_text(random, length);
        } else if (k % 3 == 1) {
            for (char c : first) {
                unsigned roll = random() % 100;
                if (roll < 8) {
                    second.push_back(alphabet[random() % alphabet.size()]);
                } else if (roll < 14) {
                    continue;
                } else if (roll < 20) {
                    second.push_back(c);
                    second.push_back(alphabet[random() % alphabet.size()]);
                } else {
                    second.push_back(c);
                }
            }
            second.resize(length, 'X');
        } else {
            std::size_t shift = 1 + random() % std::max<std::size_t>(1, length / 8);
            second = (random_text(random, shift) + first).substr(0, length);
        }
        pairs.emplace_back(std::move(first), std::move(second));
    }
    return pairs;
}

// The pairs of one length, or why there are none: the file's pairs when
// QUARVEL_BENCH_PAIRS_DIR names their directory (a file that cannot be read, is empty or
// has a line without a tab is an error, not a reason to measure other pairs), else pairs
// made here.
struct PairsOrError {
    Pairs pairs;
    std::string error;
};

PairsOrError pairs_of_length(std::size_t length) {
    const char* dir = std::getenv("QUARVEL_BENCH_PAIRS_DIR");
    if (dir == nullptr || *dir == '\0') {
        return {made_pairs(length, length < 100 ? 3000 : 600), ""};
    }
    const std::string path = std::string(dir) + "/pairs-" + std::to_string(length) + ".txt";
    std::ifstream in(path);
    if (!in) {
        return {{}, "cannot read the pairs file " + path};
    }
    PairsOrError read;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            return {{}, path + ", line " + std::to_string(number) + ": no tab between the texts"};
        }
        read.pairs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    if (in.bad()) {
        return {{}, "cannot read the pairs file " + path};
    }
    if (read.pairs.empty()) {
        return {{}, "the pairs file " + path + " holds no pairs"};
    }
    return read;
}

// One iteration measures every pair once, with one working memory for all, as a loop
// over records does; the time per pair is the time per item.
void BM_SimilarityPairs(benchmark::State& state) {
    const PairsOrError read = pairs_of_length(static_cast<std::size_t>(state.range(0)));
    if (!read.error.empty()) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    const Pairs& pairs = read.pairs;
    quarvel::SimilarityScratch scratch;
    for (auto _ : state) {
        for (const auto& [first, second] : pairs) {
            benchmark::DoNotOptimize(quarvel::string_similarity(first, second, scratch));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(pairs.size()));
    state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_SimilarityPairs)->Arg(48)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
