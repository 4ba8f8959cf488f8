// Interleaved EPROM pairs: many 16-bit machines kept their BIOS in two chips, one with the
// even and one with the odd bytes, and their dumps come as two files. This module puts
// two halves together, tells which order of them makes a system BIOS image, and finds the
// pairs among a number of images.
#pragma once

#include <cstddef>
#include <vector>

#include "host/rom_window.h"

namespace quarvel {

// The window of the image two halves make, from the windows the halves give alone: the
// last 64 KiB of the interleaved image, whose byte 2k is the even half's byte k. It names
// both halves, and its size and sum are those of both together.
host::RomWindow interleaved_window(const host::RomWindow& even, const host::RomWindow& odd);

// How well two halves in this order make a system image: 0 when they do not (no reset
// jump and BIOS date at the top, or halves of different sizes); else higher when the whole
// pair sums to zero as a BIOS does, and the more of it reads as text.
long pair_fit(const host::RomWindow& even, const host::RomWindow& odd);

// The window of a pair with its halves the other way round: each two bytes swapped, and
// the names of the halves.
host::RomWindow swapped_pair(const host::RomWindow& pair);

// A pair as named, in the order that makes a system image: `swapped` when that is the
// other order. When neither order does, it stays as named.
struct PairOrder {
    host::RomWindow window;
    bool swapped = false;
};
PairOrder order_pair(host::RomWindow pair);

// A pair found among images: the indexes of its even and its odd half.
struct FoundPair {
    std::size_t even = 0;
    std::size_t odd = 0;
};

// The pairs among the images that are not system images themselves, best fits first,
// each image in one pair at most. `windows[i]` is null for an image that could not be
// read.
std::vector<FoundPair> find_pairs(const std::vector<const host::RomWindow*>& windows);

}  // namespace quarvel
