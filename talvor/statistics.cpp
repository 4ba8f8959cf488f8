/*
 * Gathers figures about the field values and address texts of a run and prints them as the closing
 * section of the report. The caller owns the one Statistics object that passes through all steps:
 * it is cleared, its location sets get their room, the two note functions fill it record by
 * record, and write_statistics reads it at the end. Address types lie at the end of the enum, so
 * one fixed offset leads from a field type to its location set. Failures leave as a fatal stop, so
 * no function here returns a status.
 */
#include "talvor/statistics.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/ascii.h"
#include "talvor/address.h"
#include "talvor/fatal_stop.h"
#include "talvor/report.h"

namespace talvor {

namespace {

// Indexed directly by the enum value, so the order must match FieldType.
constexpr std::array<std::string_view, field_type_count> type_names = {
    "Machine",     "BIOS",          "BIOS Date", "Model ID",
    "Part Number", "Compatibility", "Copyright", "OEM Revision",
};

std::size_t index_of(FieldType type) {
    return static_cast<std::size_t>(type);
}

// The offset is 8 - 6 = 2: bios_date (2) gives set 0, oem_revision (7) gives set 5. A type without
// addresses would wrap below zero, so callers must pass an address type.
LocationSet& location_set(Statistics& stats, FieldType type) {
    return stats.locations[index_of(type) - (field_type_count - address_type_count)];
}

const LocationSet& location_set(const Statistics& stats, FieldType type) {
    return stats.locations[index_of(type) - (field_type_count - address_type_count)];
}

std::string three_digits(int n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    return digits;
}

void fold_case(std::string_view text, std::string& key) {
    key.assign(text);
    for (char& c : key) {
        c = ascii::upper(c);
    }
}

// The sets are keyed by text, so two spellings of one address give two lines. The order is that of
// signed numbers: FFFFFFFFh counts as -1 and comes before 0.
void write_address_list(const Statistics& stats, FieldType type, host::StreamWriter& out) {
    const LocationSet& set = location_set(stats, type);
    write_report_line(out,
                      "   List of addresses used:  (" + std::to_string(set.distinct) + " total)");
    std::vector<std::int32_t> sorted;
    try {
        // Taking all the room here keeps push_back from allocating outside the try block.
        sorted.reserve(set.values.size());
    } catch (const std::bad_alloc&) {
        fatal_stop("Error initializing " + std::string(field_type_name(type)) + " location array!");
    }
    for (const auto& entry : set.values) {
        sorted.push_back(entry.second);
    }
    std::sort(sorted.begin(), sorted.end());  // in place: needs no working memory
    std::string line;
    for (std::int32_t value : sorted) {
        auto address = static_cast<std::uint32_t>(value);
        line.assign(28, ' ');
        if (is_possible_bad_address(address)) {
            line += '*';
        }
        line += display_form(address);
        write_report_line(out, line);
    }
}

}  // namespace

std::string_view field_type_name(FieldType type) {
    return type_names[index_of(type)];
}

bool has_addresses(FieldType type) {
    return index_of(type) >= field_type_count - address_type_count;
}

FieldType address_type(std::size_t n) {
    return static_cast<FieldType>(field_type_count - address_type_count + n);
}

void clear_statistics(Statistics& stats) {
    // Shortest restarts at 255 and longest at 0, so the first value sets both; a type that got no
    // value prints 255 and 000.
    stats.values.fill(ValueStatistics{});
    for (LocationSet& set : stats.locations) {
        set.values.clear();
        set.distinct = 0;
    }
}

void create_location_sets(Statistics& stats) {
    for (std::size_t n = 0; n < address_type_count; ++n) {
        try {
            // Reserving the full limit avoids rehashing later, but each entry still needs its own
            // memory, which is why note_address catches bad_alloc too.
            stats.locations[n].values.reserve(location_set_max);
        } catch (const std::bad_alloc&) {
            fatal_stop("Failed to initialize " + std::string(field_type_name(address_type(n))) +
                       " location set.  Status = " + std::to_string(location_status_no_memory));
        }
    }
}

void note_value(Statistics& stats, FieldType type, std::string_view value) {
    ValueStatistics& v = stats.values[index_of(type)];
    for (char c : value) {
        // Where char is signed, codes from 80h up would give a negative index without the cast.
        bool& used = v.used[static_cast<unsigned char>(c)];
        if (!used) {
            used = true;
            ++v.distinct;
        }
    }
    // Capped before narrowing, since a length of 256 would otherwise become 0.
    auto length = static_cast<std::uint8_t>(std::min<std::size_t>(value.size(), 255));
    if (length < v.shortest) {
        v.shortest = length;
    }
    if (length > v.longest) {
        v.longest = length;
    }
}

void note_address(Statistics& stats, FieldType type, std::string_view text, std::uint32_t value) {
    LocationSet& set = location_set(stats, type);
    fold_case(text, set.key);
    // A known text returns before the size check, so repeats are still accepted when the set is
    // full; the value noted first stays.
    if (set.values.find(set.key) != set.values.end()) {
        return;
    }
    ++set.distinct;
    bool added = false;
    if (set.values.size() < location_set_max) {
        try {
            set.values.emplace(set.key, static_cast<std::int32_t>(value));
            added = true;
        } catch (const std::bad_alloc&) {
            added = false;
        }
    }
    if (!added) {
        fatal_stop(std::string(field_type_name(type)) +
                   " location set error:  " + std::to_string(location_status_add_failed));
    }
}

// The limits are strict: 15 characters give 4 bits, 16 give 5.
int bits_needed(int distinct) {
    if (distinct < 16) {
        return 4;
    }
    if (distinct < 32) {
        return 5;
    }
    if (distinct < 64) {
        return 6;
    }
    if (distinct < 128) {
        return 7;
    }
    return 8;
}

void write_statistics(const Statistics& stats, host::StreamWriter& out) {
    const std::string form_feed_line(1, form_feed);
    for (std::size_t n = 0; n < field_type_count; ++n) {
        auto type = static_cast<FieldType>(n);
        const ValueStatistics& v = stats.values[n];
        write_report_line(out, std::string(field_type_name(type)) + " Fields:");
        write_report_line(out, "   Shortest field:  " + three_digits(v.shortest) +
                                   "     Longest Field:  " + three_digits(v.longest));
        std::string used = "   Characters Used:  [";
        // An int counter, because an 8-bit one could never reach 256 and end the loop.
        for (int c = 0; c < 256; ++c) {
            if (v.used[static_cast<std::size_t>(c)]) {
                used += static_cast<char>(c);
            }
        }
        used += ']';
        write_report_line(out, used);
        write_report_line(
            out, "   Total Characters Used:  " + three_digits(v.distinct) +
                     "   Bits needed per char:  " + std::to_string(bits_needed(v.distinct)));
        if (has_addresses(type)) {
            write_address_list(stats, type, out);
        }
        // Machine ends without a form feed, so the BIOS block follows on the same page; the last
        // block adds no blank line after its form feed.
        if (type == FieldType::machine) {
            write_report_line(out, " ");
        } else if (type == FieldType::oem_revision) {
            write_report_line(out, form_feed_line);
        } else {
            write_report_line(out, form_feed_line);
            write_report_line(out, " ");
        }
    }
}

}  // namespace talvor
