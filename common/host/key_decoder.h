// Turns the bytes a terminal sends into BIOS keys. A pure function of its input: the
// terminal back end feeds it what it has read, tests feed it literal sequences. Where the
// key strings of the terminal in use come from is terminfo.h's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/keys.h"

namespace host {

struct KeyDecoderConfig {
    // The byte the terminal's Backspace key sends (terminfo kbs); it decodes as
    // Backspace (character 8) and the other of 08h and 7Fh as Ctrl+Backspace (127).
    std::uint8_t backspace_byte = 0x7f;
    // Key strings the terminal declares (terminfo), tried before the built-in tables.
    std::vector<std::pair<std::string, BiosKey>> terminal_keys;
    // False in a locale whose character set is not UTF-8: bytes from 80h up are then read
    // as Latin-1 characters rather than as UTF-8.
    bool utf8_input = true;
};

enum class DecodeStatus {
    key,        // `consumed` bytes make the key `key`
    swallowed,  // `consumed` bytes form a sequence that is no key we know; drop them
    need_more,  // the input so far may be the start of a longer sequence
};

struct DecodeStep {
    DecodeStatus status = DecodeStatus::need_more;
    std::size_t consumed = 0;
    BiosKey key{};
};

// Decodes the first key of `input` (which must not be empty). When `input_complete` is set,
// no further bytes are coming soon (the Esc delay has passed), so a lone Esc is the Esc key
// and an unfinished sequence is swallowed rather than waited for.
DecodeStep decode_key(std::string_view input, const KeyDecoderConfig& config, bool input_complete);

// Decodes a whole buffer as if it had arrived at once and nothing follows it.
std::vector<BiosKey> decode_keys(std::string_view input, const KeyDecoderConfig& config);

}  // namespace host
