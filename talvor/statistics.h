// The field statistics of a translation run: for each of eight field types the shortest
// and longest value and the characters used, and for the six that carry a ROM address
// the set of distinct address texts, written at the end of the report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/stream_file.h"

namespace talvor {

// In the order of the statistics section; the last six carry addresses.
enum class FieldType {
    machine,
    bios,
    bios_date,
    model_id,
    part_number,
    compatibility,
    copyright,
    oem_revision,
};

inline constexpr std::size_t field_type_count = 8;
inline constexpr std::size_t address_type_count = 6;

// "Machine", "BIOS", "BIOS Date", "Model ID", "Part Number", "Compatibility",
// "Copyright", "OEM Revision".
std::string_view field_type_name(FieldType type);
bool has_addresses(FieldType type);
// The field type of the n-th address (0 to 5) of a record.
FieldType address_type(std::size_t n);

struct ValueStatistics {
    std::array<bool, 256> used{};  // one flag per character code
    std::uint8_t distinct = 0;     // flags set; 00h never occurs, so at most 255
    std::uint8_t shortest = 255;
    std::uint8_t longest = 0;
};

// Distinct address texts a location set holds at most.
inline constexpr std::size_t location_set_max = 8000;
// Status of a set that could not be created for want of memory.
inline constexpr int location_status_no_memory = 8;
// Status of an address that could not be added: the set is full or memory ran out.
inline constexpr int location_status_add_failed = 10008;

struct LocationSet {
    // Address texts as read, with letters folded to upper case (texts that differ only in
    // letter case are one key), and their values as signed 32-bit numbers.
    std::unordered_map<std::string, std::int32_t> values;
    std::uint32_t distinct = 0;
    std::string key;  // scratch space for folding a looked-up text
};

struct Statistics {
    std::array<ValueStatistics, field_type_count> values{};
    std::array<LocationSet, address_type_count> locations{};
};

// All statistics take their start values.
void clear_statistics(Statistics& stats);
// Makes room for the six location sets; for want of memory, the fatal stop with
// "Failed to initialize <type> location set.  Status = 8".
void create_location_sets(Statistics& stats);

// Counts the characters and the length of a value shown in the report.
void note_value(Statistics& stats, FieldType type, std::string_view value);
// Adds an address text to the set of its type unless it is there already. The 8001st
// distinct text, or one for which memory runs out, is the fatal stop with
// "<type> location set error:  10008".
void note_address(Statistics& stats, FieldType type, std::string_view text, std::uint32_t value);

// Bits a character needs for `distinct` different characters: 4 below 16, then one more
// for each doubling, 8 from 128 on.
int bits_needed(int distinct);

// Writes the statistics section to the report, one block per field type, with the sorted
// address lists.
void write_statistics(const Statistics& stats, host::StreamWriter& out);

}  // namespace talvor
