#include "quarvel/rom_pairing.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "base/ascii.h"
#include "quarvel/rom_kind.h"

namespace quarvel {

namespace {

constexpr std::size_t half_window_bytes = host::rom_segment_bytes / 2;
constexpr std::size_t pair_text_min_chars = 8;
// A sum of zero says more than any amount of text.
constexpr long zero_sum_bonus = 1L << 20;

// How many bytes of the window stand in runs of at least eight printable characters.
long text_bytes(const RomImage& rom) {
    long total = 0;
    std::size_t run = 0;
    for (std::uint8_t byte : rom) {
        if (ascii::is_printable(byte)) {
            ++run;
            continue;
        }
        total += run >= pair_text_min_chars ? static_cast<long>(run) : 0;
        run = 0;
    }
    return total + (run >= pair_text_min_chars ? static_cast<long>(run) : 0);
}

// How many characters the names of two files (without their folders) begin with alike.
std::size_t names_alike(std::string_view a, std::string_view b) {
    // After the last slash; npos + 1 is 0, the whole name.
    auto file_name = [](std::string_view path) { return path.substr(path.find_last_of('/') + 1); };
    a = file_name(a);
    b = file_name(b);
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
    }
    return n;
}

}  // namespace

host::RomWindow interleaved_window(const host::RomWindow& even, const host::RomWindow& odd) {
    // Each window holds its half's last bytes at its top (over FFh padding for a half
    // smaller than the window, which interleaves into the pair's padding).
    auto tail = [](const host::RomWindow& half) {
        return std::string_view(
            reinterpret_cast<const char*>(half.bytes.data()) + half_window_bytes,
            half_window_bytes);
    };
    host::RomWindow pair =
        host::rom_from_bytes(host::interleave_halves(tail(even), tail(odd)), even.source);
    pair.odd_source = odd.source;
    pair.from_image = even.from_image && odd.from_image;
    pair.image_bytes = even.image_bytes + odd.image_bytes;
    pair.image_sum.reset();
    if (even.image_sum && odd.image_sum) {
        pair.image_sum = static_cast<std::uint8_t>(*even.image_sum + *odd.image_sum);
    }
    return pair;
}

// Whether the top 16 bytes of the pair would hold a reset jump and a BIOS date, read
// without interleaving the rest.
bool top_makes_system(const host::RomWindow& even, const host::RomWindow& odd) {
    RomImage top{};
    for (std::size_t k = 0; k < 8; ++k) {
        top[0xFFF0 + 2 * k] = even.bytes[0xFFF8 + k];
        top[0xFFF1 + 2 * k] = odd.bytes[0xFFF8 + k];
    }
    return rom_kind(top) == RomKind::system;
}

long pair_fit(const host::RomWindow& even, const host::RomWindow& odd) {
    if (even.image_bytes != odd.image_bytes || !top_makes_system(even, odd)) {
        return 0;
    }
    host::RomWindow pair = interleaved_window(even, odd);
    if (rom_kind(pair.bytes) != RomKind::system) {
        return 0;
    }
    return 1 + text_bytes(pair.bytes) + (pair.image_sum == std::uint8_t{0} ? zero_sum_bonus : 0);
}

host::RomWindow swapped_pair(const host::RomWindow& pair) {
    host::RomWindow swapped = pair;
    for (std::size_t k = 0; k + 1 < swapped.bytes.size(); k += 2) {
        std::swap(swapped.bytes[k], swapped.bytes[k + 1]);
    }
    std::swap(swapped.source, swapped.odd_source);
    return swapped;
}

PairOrder order_pair(host::RomWindow pair) {
    if (rom_kind(pair.bytes) != RomKind::system) {
        host::RomWindow swapped = swapped_pair(pair);
        if (rom_kind(swapped.bytes) == RomKind::system) {
            return {std::move(swapped), true};
        }
    }
    return {std::move(pair), false};
}

std::vector<FoundPair> find_pairs(const std::vector<const host::RomWindow*>& windows) {
    std::vector<std::size_t> halves;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] != nullptr && rom_kind(windows[i]->bytes) != RomKind::system) {
            halves.push_back(i);
        }
    }
    struct Fit {
        long fit = 0;
        std::size_t alike = 0;  // the characters the two file names begin with alike
        std::size_t even = 0;
        std::size_t odd = 0;
    };
    std::vector<Fit> fits;
    for (std::size_t a : halves) {
        for (std::size_t b : halves) {
            if (a == b) {
                continue;
            }
            if (long fit = pair_fit(*windows[a], *windows[b]); fit > 0) {
                fits.push_back({fit, names_alike(windows[a]->source, windows[b]->source), a, b});
            }
        }
    }
    // The best fits first. Halves of two builds of one BIOS can fit each other as well as
    // their own (IBM's chips each sum to zero, and differ only in the part number), so
    // equal fits go to the halves named most alike ("00F2092" with "00F2093", not with
    // "00F2123"), then in the order the images were named.
    std::sort(fits.begin(), fits.end(), [](const Fit& x, const Fit& y) {
        return std::tie(y.fit, y.alike, x.even, x.odd) < std::tie(x.fit, x.alike, y.even, y.odd);
    });
    std::vector<bool> used(windows.size(), false);
    std::vector<FoundPair> pairs;
    for (const auto& [fit, alike, even, odd] : fits) {
        if (!used[even] && !used[odd]) {
            used[even] = used[odd] = true;
            pairs.push_back({even, odd});
        }
    }
    return pairs;
}

}  // namespace quarvel
