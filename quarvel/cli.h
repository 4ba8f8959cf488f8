// QUARVEL without the text screen: identifying ROM images from the command line and making
// database records from them. Each run gives back what to print and the exit status, so
// the entry point only writes it out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/options.h"
#include "host/rom_window.h"

namespace quarvel {

struct CliOutput {
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;
};

// The long options QUARVEL takes besides the host layer's.
const std::vector<host::LongOption>& cli_long_options();

// Which command-line run a parsed command line asks for; the error names a wrong use.
enum class CliMode { interactive, identify, make_record };
struct CliRequest {
    CliMode mode = CliMode::interactive;
    bool json = false;
    int top = 5;
    unsigned threads = 0;     // --threads: threads scoring; 0, one per core
    bool interleave = false;  // --interleave: the images are pairs, each even half first
    std::optional<std::string> key;
    std::vector<std::string> images;  // the operands: --identify's, or --make-record's one
                                      // (two with --interleave)
    // The interactive program's words: those of the option letters m and s, as the tail
    // its start-up reads, and a word that names an existing file, the ROM image.
    std::string tail;
    std::optional<std::string> rom_image;
    std::vector<std::string> unlike;  // --unlike: images the made record must not identify
    std::string error;
};
CliRequest cli_request(const host::CommandLine& command_line);

// A word of DOS-style option letters: only m and s in either case, with slashes and
// hyphens as DOS users write them ("m", "/s", "-M", "ms", "/m/S").
bool is_option_letters(std::string_view word);

// --make-record [--interleave] IMAGE [ODD] [--key KEY] [--unlike OTHER]...: one database
// line, CR LF ended, on standard output; its texts tell the image from the OTHER images
// where they can. Status 0, or 2 with a message naming the image when an image cannot be
// read, it is not a system BIOS image, or the key is unfit. A pair given in the wrong order
// is made in the right one, and standard error says so.
CliOutput run_make_record(const host::RomFiles& files, const std::optional<std::string>& key,
                          const std::vector<std::string>& unlike = {});

// --identify [--json] [--top N] [--interleave] [IMAGE...]: the facts, the exact and the
// best matches of each image. Two halves of an interleaved pair among the images are
// found and identified as one ROM; with --interleave the images are pairs.
CliOutput run_identify(const CliRequest& request, const host::HostSettings& settings);

}  // namespace quarvel
