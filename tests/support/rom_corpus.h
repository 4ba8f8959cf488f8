// The ROM images the tests identify: the real BIOS images of the shared folder (never
// copied into the project) and the free BIOS images that Debian's seabios and bochsbios
// packages install. Either set may be absent; the tests that need one skip then.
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

// The system BIOS images of Debian's seabios and bochsbios packages that are installed.
inline std::vector<CorpusImage> debian_rom_images() {
    std::vector<CorpusImage> images;
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    if (std::filesystem::is_directory("/usr/share/seabios", ec)) {
        for (const auto& entry : std::filesystem::directory_iterator("/usr/share/seabios")) {
            if (entry.is_regular_file() && entry.path().extension() == ".bin") {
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
