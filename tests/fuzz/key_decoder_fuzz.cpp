// Fuzz target: the key decoder, on any bytes a terminal might send. The first byte picks
// the decoder's settings (the Backspace byte, UTF-8 or not, a few terminal key strings);
// the rest is fed whole, and again as it arrives in pieces, as the terminal back end
// feeds it. Every step takes at least one byte and never more than it was given, and a
// sequence is only waited for while more bytes may come.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/key_decoder.h"
#include "host/keys.h"

namespace {

using fuzz::check;

// Decodes `input` in steps; with `complete` false the last bytes may be left waiting.
std::size_t decode_all(std::string_view input, const host::KeyDecoderConfig& config,
                       bool complete) {
    std::size_t keys = 0;
    while (!input.empty()) {
        host::DecodeStep step = host::decode_key(input, config, complete);
        if (step.status == host::DecodeStatus::need_more) {
            check(!complete);
            check(step.consumed == 0);
            break;
        }
        check(step.consumed >= 1 && step.consumed <= input.size());
        input.remove_prefix(step.consumed);
        keys += step.status == host::DecodeStatus::key ? 1 : 0;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    host::KeyDecoderConfig config;
    std::uint8_t settings = data[0];
    config.backspace_byte = (settings & 1) != 0 ? 0x08 : 0x7f;
    config.utf8_input = (settings & 2) == 0;
    if ((settings & 4) != 0) {
        config.terminal_keys = {{"\x1b[11~", host::extended_key(host::scan::f1)},
                                {"\x1bOP", host::extended_key(host::scan::f1)},
                                {"\x1b[1;5D", host::extended_key(host::scan::ctrl_left)},
                                {"\x1b", host::BiosKey{27, 1}}};
    }
    std::string_view input = fuzz::as_text(data + 1, size - 1);

    std::size_t whole = host::decode_keys(input, config).size();
    check(whole == decode_all(input, config, true));

    // In pieces: what waits for more is taken again with the next piece.
    std::string pending;
    std::size_t piece = 1 + (settings >> 4);
    for (std::size_t at = 0; at < input.size(); at += piece) {
        pending.append(input.substr(at, piece));
        while (!pending.empty()) {
            host::DecodeStep step = host::decode_key(pending, config, false);
            if (step.status == host::DecodeStatus::need_more) {
                break;
            }
            check(step.consumed >= 1 && step.consumed <= pending.size());
            pending.erase(0, step.consumed);
        }
    }
    decode_all(pending, config, true);
    return 0;
}
