// The ROM images the tests identify: the real BIOS images of the shared folder and its
// interleaved EPROM pairs (never copied into the project) and the free BIOS images that Debian's
// seabios and bochsbios packages install. Either set may be absent; the tests that need one skip
// then.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

struct CorpusImage {
    std::filesystem::path path;
    std::string name;   // the path below the folder, for messages
    std::string bytes;  // the whole file
};

// The shared folder of real ROM images: QUARVEL_ROMS_DIR when set, else ../shared/roms
// beside the source tree. Empty when it does not exist.
inline std::filesystem::path shared_roms_dir() {
    std::filesystem::path dir;
    if (const char* env = std::getenv("QUARVEL_ROMS_DIR"); env != nullptr && *env != '\0') {
        dir = env;
    } else {
#ifdef SHARED_ROMS_DIR
        dir = SHARED_ROMS_DIR;
#endif
    }
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path{};
}

inline std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every image of the shared folder (all files but its README and MANIFEST), sorted by path.
inline std::vector<CorpusImage> shared_rom_images() {
    std::vector<CorpusImage> images;
    std::filesystem::path dir = shared_roms_dir();
    if (dir.empty()) {
        return images;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::string file = entry.path().filename().string();
        if (!entry.is_regular_file() || file == "README.md" || file == "MANIFEST.tsv") {
            continue;
        }
        images.push_back({entry.path(), std::filesystem::relative(entry.path(), dir).string(),
                          read_whole_file(entry.path())});
    }
    std::sort(images.begin(), images.end(),
              [](const CorpusImage& a, const CorpusImage& b) { return a.name < b.name; });
    return images;
}

// The folder of interleaved EPROM pairs beside the shared ROM images (../shared/rom-pairs).
// Empty when it does not exist.
inline std::filesystem::path shared_pairs_dir() {
    std::filesystem::path roms = shared_roms_dir();
    std::filesystem::path dir = roms.empty() ? roms : roms.parent_path() / "rom-pairs";
#ifdef SHARED_PAIRS_DIR
    if (roms.empty() || std::getenv("QUARVEL_ROMS_DIR") == nullptr) {
        dir = SHARED_PAIRS_DIR;
    }
#endif
    std::error_code ec;
    return !dir.empty() && std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path{};
}

// The image of an interleaved pair: its byte 2k is the even half's byte k, 2k+1 the odd's.
inline std::string interleaved(const std::string& even, const std::string& odd) {
    std::string image(2 * std::min(even.size(), odd.size()), '\0');
    for (std::size_t k = 0; k < image.size() / 2; ++k) {
        image[2 * k] = even[k];
        image[2 * k + 1] = odd[k];
    }
    return image;
}

// Every pair that PAIRS.tsv of the pairs folder lists, interleaved, named "EVEN + ODD".
inline std::vector<CorpusImage> shared_pair_images() {
    std::vector<CorpusImage> images;
    std::filesystem::path dir = shared_pairs_dir();
    if (dir.empty()) {
        return images;
    }
    std::ifstream in(dir / "PAIRS.tsv");
    std::string line;
    std::getline(in, line);  // the column names: even, odd first
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        std::size_t next = line.find('\t', tab + 1);
        if (tab == std::string::npos || next == std::string::npos) {
            continue;
        }
        std::string even = line.substr(0, tab);
        std::string odd = line.substr(tab + 1, next - tab - 1);
        images.push_back({dir / even, even + " + " + odd,
                          interleaved(read_whole_file(dir / even), read_whole_file(dir / odd))});
    }
    return images;
}

// The system BIOS images of Debian's seabios and bochsbios packages that are installed.
inline std::vector<CorpusImage> debian_rom_images() {
    std::vector<CorpusImage> images;
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    if (std::filesystem::is_directory("/usr/share/seabios", ec)) {
        for (const auto& entry : std::filesystem::directory_iterator("/usr/share/seabios")) {
            std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.rfind("bios", 0) == 0 &&
                entry.path().extension() == ".bin") {
                paths.push_back(entry.path());
            }
        }
    }
    paths.emplace_back("/usr/share/bochs/BIOS-bochs-latest");
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        if (std::filesystem::is_regular_file(path, ec)) {
            images.push_back({path, path.string(), read_whole_file(path)});
        }
    }
    return images;
}

}  // namespace test_support
