/*
 * Gathers what a ROM image yields into an ImageReport and writes a list of such reports as plain
 * text or as one JSON document. identify_image fills only the model, the exact matches and the
 * ranking; names, pairing, error and facts are the caller's to set. Both formatters look records
 * up by the display index in each match, so they need the table the matches were made from. Record
 * and image texts are code page 437 and become UTF-8 on the way out, whereas file names and errors
 * count as UTF-8 already. A report with an error ends right after it, without facts or matches.
 */
#include "quarvel/identify.h"

#include <algorithm>

#include "console/format.h"
#include "host/cp437.h"

namespace quarvel {

ImageReport identify_image(const records::SignatureTable& table, const RomImage& rom,
                           std::size_t top, unsigned threads,
                           const FirstRecordOfName* first_of_name) {
    ImageReport report;
    report.model = machine_model_id(rom);
    report.exact = exact_matches(table, rom, threads);
    // With `top` 0 the ranking is skipped and `best` stays empty: the plain report then has no
    // "best:" lines and the JSON an empty array.
    if (top > 0) {
        report.best = best_ranked(table, rom, top, threads, first_of_name);
    }
    return report;
}

std::string_view verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::a:
            return "exact, CRC equal";
        case Verdict::b:
            return "exact, CRC differs";
        case Verdict::c:
            break;
    }
    // Verdict::c leaves the switch to arrive here, so every path returns a text. Without a default
    // label, a compiler can still warn when a new verdict has no case.
    return "exact strings, score below 100";
}

std::string json_string(std::string_view cp437_text) {
    std::string out = "\"";
    for (char c : cp437_text) {
        // Where char is signed, a byte from 80h up is negative and would pass the test for control
        // bytes below 20h, so the range tests use this unsigned copy.
        auto byte = static_cast<std::uint8_t>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                // Goes on to the next character of the text, past the range tests below; only the
                // default case breaks out of the switch and reaches them.
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            // Control bytes stay what they are, escaped; a reader gets the same byte back.
            out += console::format_text("\\u%04x", {static_cast<long long>(byte)});
        } else if (byte < 0x80) {
            out.push_back(c);
        } else {
            host::append_utf8(out, host::cp437_to_unicode(byte));
        }
    }
    out.push_back('"');
    return out;
}

namespace {

// The length of the UTF-8 sequence at `text[i]`, or 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    // Position `i` must lie inside the text, since the lead byte is read without a check; the loop
    // in json_name_string sees to that.
    auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    std::uint8_t lead = byte(i);
    // The lead byte's top bits give the length: E2h shifted right by 4 is Eh, so 3 bytes. A
    // continuation byte such as 82h fits no pattern and gives 0.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Tested before the loop below, which would otherwise read past the end on a sequence cut
    // short. Leads C0h and C1h are refused because they could only spell characters below 80h,
    // which take one byte.
    if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2)) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        // Continuation bytes have the top bits 10: in C3h A9h the second byte shifted right by 6
        // is 2, so the length is 2, while C3h followed by 41h gives 0.
        if ((byte(i + k) >> 6) != 0x2) {
            return 0;
        }
    }
    return length;
}

// The facts of an image as lines of the plain report.
std::string plain_facts(const RomFacts& facts) {
    auto or_none = [](const std::string& text) {
        return text.empty() ? std::string("none") : host::cp437_to_utf8(text);
    };
    std::string out = "kind: " + std::string(rom_kind_name(facts.kind));
    if (facts.kind != RomKind::system) {
        out += " (" + std::string(rom_kind_note(facts.kind)) + ")";
    }
    out += "\n";
    out += "maker: " +
           (facts.maker.empty() ? std::string("not named") : host::cp437_to_utf8(facts.maker)) +
           "\n";
    out += "version: " + or_none(facts.version.text) + "\n";
    out += "id string: " + or_none(facts.id_string.text);
    if (!facts.id_date.empty()) {
        out += " (date " + facts.id_date + ")";
    }
    out += "\n";
    std::string dates;
    for (const std::string& date : facts.dates) {
        dates += (dates.empty() ? "" : ", ") + date;
    }
    out += "dates: " + or_none(dates) + "\n";
    std::string checksum = "unknown (only the end of the image was read)";
    if (facts.checksum) {
        checksum = model_id_text(*facts.checksum) + "h";  // two upper-case digits
    }
    out += "size: " + std::to_string(facts.size) + " bytes, checksum " + checksum + "\n";
    return out;
}

// The facts of an image as the JSON object "facts".
std::string json_facts(const RomFacts& facts) {
    // An absent text becomes a bare null, so that a reader can tell it from a text that happens to
    // read "none".
    auto text_or_null = [](const std::string& text) {
        return text.empty() ? std::string("null") : json_string(text);
    };
    // Whether there is an address depends on the text, not on the offset: an offset without a text
    // points at nothing.
    auto address_or_null = [](const RomText& text) {
        return text.text.empty() ? std::string("null")
                                 : json_string(linear_address_text(text.offset));
    };
    std::string dates;
    for (const std::string& date : facts.dates) {
        dates += (dates.empty() ? "" : ", ") + json_string(date);
    }
    // Size and checksum are written as decimal numbers, unlike the plain report's hexadecimal
    // checksum: 165 here is A5h there. A checksum that was not computed is null.
    return "{\"kind\": " + json_string(rom_kind_name(facts.kind)) +
           ", \"maker\": " + text_or_null(facts.maker) +
           ", \"version\": " + text_or_null(facts.version.text) +
           ", \"version_address\": " + address_or_null(facts.version) +
           ", \"id_string\": " + text_or_null(facts.id_string.text) +
           ", \"id_string_address\": " + address_or_null(facts.id_string) +
           ", \"id_date\": " + text_or_null(facts.id_date) + ", \"dates\": [" + dates +
           "], \"model\": " + json_string(facts.model) +
           ", \"size\": " + std::to_string(facts.size) + ", \"checksum\": " +
           (facts.checksum ? std::to_string(*facts.checksum) : std::string("null")) + "}";
}

// The width counts code page 437 bytes, one per character shown. Measuring the UTF-8 result would
// pad too little, since a character from 80h up takes several bytes there. A name of 5 bytes at
// width 8 gets 3 blanks; a longer one is not cut.
std::string padded(std::string_view text, std::size_t width) {
    std::string out = host::cp437_to_utf8(text);
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
    return out;
}

}  // namespace

std::string json_name_string(std::string_view name) {
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = utf8_sequence_length(name, i);
        if (length == 1) {
            // A single byte here is below 80h, so json_string can lend its escapes without any
            // code page conversion. The substr drops its opening quote and the pop_back its
            // closing one.
            out += json_string(name.substr(i, 1)).substr(1, std::string::npos);
            out.pop_back();
        } else if (length > 1) {
            out += name.substr(i, length);
        } else {
            // Length 0 must become 1, or the loop would never move on. Each bad byte gets its own
            // mark: E2h 82h at the end of a name, a sequence lacking its third byte, gives two.
            out += "\\ufffd";
            length = 1;
        }
        i += length;
    }
    out.push_back('"');
    return out;
}

std::string_view pairing_name(Pairing pairing) {
    switch (pairing) {
        case Pairing::given:
            return "given";
        case Pairing::found:
            return "found";
        case Pairing::none:
            break;
    }
    return "";
}

std::string pairing_text(const ImageReport& report) {
    if (report.paired == Pairing::none) {
        return "";
    }
    // `found` is tested first, so `swapped` only matters for a pair that was given. The sentence
    // names `image` as the even half in each case, even when the pair was given the other way
    // round.
    std::string how = report.paired == Pairing::found ? "found among the images"
                      : report.swapped                ? "given in the wrong order"
                                                      : "given with --interleave";
    return how + ": " + report.image + " is the even half, " + report.odd_image + " the odd half";
}

std::string format_plain_report(const records::SignatureTable& table,
                                const std::vector<ImageReport>& reports) {
    std::string out;
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const ImageReport& report = reports[r];
        if (r > 0) {
            out += "\n";
        }
        out += "image: " + report.image + "\n";
        // Written before the error test, so that a pair that could not be read still names both of
        // its halves.
        if (report.paired != Pairing::none) {
            out += "odd image: " + report.odd_image + "\n";
            out += "paired: " + pairing_text(report) + "\n";
        }
        if (!report.error.empty()) {
            out += "error: " + report.error + "\n";
            continue;
        }
        out += plain_facts(report.facts);
        out += "model: " + report.model + "\n";
        // The name column is as wide as the longest name in either list of this report, and at
        // least 8, so the columns after it line up within each list. With names of 6 and 11
        // characters the width is 11 and the shorter gets 5 blanks.
        std::size_t width = 8;
        for (const ExactMatch& match : report.exact) {
            width = std::max(width, table.records[match.display_index].bios_sig_file.size());
        }
        for (const RankedRecord& entry : report.best) {
            width = std::max(width, entry.bios_sig_file.size());
        }
        if (report.exact.empty()) {
            out += "exact: none\n";
        }
        for (const ExactMatch& match : report.exact) {
            const records::RecordView record = table.records[match.display_index];
            out += "exact: " + padded(record.bios_sig_file, width) + "  " +
                   std::string(verdict_text(match.verdict)) + "  (CRC " +
                   host::cp437_to_utf8(record.crc) + ", ROM " + match.machine_crc + ")  " +
                   host::cp437_to_utf8(record.pc) + " | " + host::cp437_to_utf8(record.bios_id) +
                   "\n";
        }
        // Name and score come from the ranked entry itself, the other columns from the record at
        // its display index. An empty ranking writes nothing, unlike an empty exact list.
        for (const RankedRecord& entry : report.best) {
            const records::RecordView record = table.records[entry.display_index];
            out += "best:  " + score_text(entry.score) + "%  " +
                   padded(entry.bios_sig_file, width) + "  " + host::cp437_to_utf8(record.pc) +
                   " | " + host::cp437_to_utf8(record.bios_id) + "\n";
        }
    }
    return out;
}

std::string format_json_report(const records::SignatureTable& table, std::string_view database,
                               const std::vector<ImageReport>& reports) {
    // The database name goes through json_name_string because it is a file name. Record texts need
    // json_string instead: their bytes from 80h up are code page 437 and mostly not valid UTF-8.
    std::string out = "{\n  \"database\": " + json_name_string(database) +
                      ",\n  \"records\": " + std::to_string(table.records.size()) +
                      ",\n  \"images\": [";
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const ImageReport& report = reports[r];
        // The separator stands before each element rather than after it, so no comma follows the
        // last one, which JSON forbids. The inner lists do the same.
        out += r == 0 ? "\n" : ",\n";
        out += "    {\n      \"image\": " + json_name_string(report.image) + ",\n";
        // These three keys are left out for a single image, so a reader must not count on them.
        if (report.paired != Pairing::none) {
            out += "      \"odd_image\": " + json_name_string(report.odd_image) + ",\n";
            out += "      \"paired\": " + json_string(pairing_name(report.paired)) + ",\n";
            out += std::string("      \"swapped\": ") + (report.swapped ? "true" : "false") + ",\n";
        }
        if (!report.error.empty()) {
            // Closes the image's object here because `continue` skips the closing at the end of
            // the loop. Both ways out must stop right after the brace, where the next separator or
            // the end of the list carries on.
            out += "      \"error\": " + json_name_string(report.error) + "\n    }";
            continue;
        }
        out += "      \"facts\": " + json_facts(report.facts) + ",\n";
        out += "      \"model\": " + json_string(report.model) + ",\n";
        // True for an exact match of whatever verdict, including those whose CRC differs or whose
        // score is below 100.
        out += std::string("      \"exact_match\": ") + (report.exact.empty() ? "false" : "true") +
               ",\n      \"exact\": [";
        for (std::size_t i = 0; i < report.exact.size(); ++i) {
            const ExactMatch& match = report.exact[i];
            const records::RecordView record = table.records[match.display_index];
            out += i == 0 ? "\n" : ",\n";
            out += "        {\"bios_sig_file\": " + json_string(record.bios_sig_file) +
                   ", \"pc\": " + json_string(record.pc) +
                   ", \"bios_id\": " + json_string(record.bios_id) +
                   ", \"score\": " + std::to_string(match.score) +
                   ", \"crc\": " + json_string(record.crc) +
                   ", \"rom_crc\": " + json_string(match.machine_crc) +
                   ", \"crc_equal\": " + (match.crc_equal ? "true" : "false") +
                   ", \"verdict\": " + json_string(verdict_text(match.verdict)) + "}";
        }
        // An empty list closes on the line that opened it, as []; otherwise the bracket gets a
        // line of its own.
        out += report.exact.empty() ? "],\n" : "\n      ],\n";
        out += "      \"best\": [";
        for (std::size_t i = 0; i < report.best.size(); ++i) {
            const RankedRecord& entry = report.best[i];
            const records::RecordView record = table.records[entry.display_index];
            out += i == 0 ? "\n" : ",\n";
            // The rank is the place in the list counted from 1, so entries with equal scores still
            // get different ranks.
            out += "        {\"rank\": " + std::to_string(i + 1) +
                   ", \"score\": " + std::to_string(entry.score) +
                   ", \"bios_sig_file\": " + json_string(entry.bios_sig_file) +
                   ", \"pc\": " + json_string(record.pc) +
                   ", \"bios_id\": " + json_string(record.bios_id) + "}";
        }
        out += report.best.empty() ? "]\n    }" : "\n      ]\n    }";
    }
    out += reports.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace quarvel
