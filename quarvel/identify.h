// Identifying ROM images without the text screen: the exact matches of menu item 1 and the
// ranking of menu item 3 for each image, written as plain text or as one JSON document.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quarvel/rom_facts.h"
#include "quarvel/rom_reader.h"
#include "quarvel/scoring.h"
#include "records/signature_db.h"

namespace quarvel {

// How the two halves of an interleaved pair came together.
enum class Pairing {
    none,   // a single image
    given,  // named as a pair with --interleave
    found,  // found among the images named
};

// What one image, or one interleaved pair, gave.
struct ImageReport {
    std::string image;      // the image as named, or the machine ROM's source; of a pair,
                            // the even half
    std::string odd_image;  // of a pair, the odd half; else empty
    Pairing paired = Pairing::none;
    bool swapped = false;            // the pair was given as odd half, even half
    std::string error;               // why the image could not be read; empty when it was
    RomFacts facts;                  // what the image says about itself
    std::string model;               // the model id text at FFFEh
    std::vector<ExactMatch> exact;   // menu item 1's matches, in file order
    std::vector<RankedRecord> best;  // menu item 3's ranking, cut to the number asked for
};

// The exact matches and the `top` best matches over all records, the records scored on
// `threads` threads (0: one per core). `first_of_name`, when given, is the table's lookup of
// the display records, shared by every image.
ImageReport identify_image(const records::SignatureTable& table, const RomImage& rom,
                           std::size_t top, unsigned threads = 1,
                           const FirstRecordOfName* first_of_name = nullptr);

// The verdict as a short text: "exact, CRC equal", "exact, CRC differs", or for a record
// whose strings stand in the ROM but that scores below 100 (its model byte at its own
// address differs, or its date is empty) "exact strings, score below 100".
std::string_view verdict_text(Verdict verdict);

// "given" or "found"; empty for a single image.
std::string_view pairing_name(Pairing pairing);

// How a pair was put together, in words: "found among the images: EVEN is the even
// half, ODD the odd half"; for a pair named the other way round "given in the wrong order:
// ..."; empty for a single image.
std::string pairing_text(const ImageReport& report);

// One block per image, blocks separated by an empty line: the image's facts, then its
// matches.
std::string format_plain_report(const records::SignatureTable& table,
                                const std::vector<ImageReport>& reports);

// One JSON document for the whole run. `database` names the database file read.
std::string format_json_report(const records::SignatureTable& table, std::string_view database,
                               const std::vector<ImageReport>& reports);

// A JSON string literal for a text of code page 437 bytes: quotes, backslashes and control
// characters escaped, bytes from 80h up as the Unicode characters they show.
std::string json_string(std::string_view cp437_text);

// A JSON string literal for a file name or a message about one: UTF-8 as it is, bytes
// that are not UTF-8 as U+FFFD, quotes, backslashes and control characters escaped.
std::string json_name_string(std::string_view name);

}  // namespace quarvel
