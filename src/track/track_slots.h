// Which track file sits in which slot, from the file names in the "tracks"
// folder ("3_forest.trk" is slot 3).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// How many track slots there are: the digit keys 1 to 9 choose them in a
// race, the menu shows a card for each, the file names begin with the digit.
constexpr int32_t kTrackSlots = 9;

// One T for each slot, indexed by the slot number; entry 0 is never used.
template <typename T>
using PerSlot = std::array<T, kTrackSlots + 1>;

constexpr bool is_track_slot(int32_t n) {
    return n >= 1 && n <= kTrackSlots;
}

// The slot a number written in decimal names ("3"), or 0 when it names none
// (not all digits, a leading zero, out of range).
int32_t parse_slot_number(const std::string& digits);

// Entry d (1..kTrackSlots) is the path of slot d's file, empty when the slot
// is free; entry 0 is always empty so a slot number indexes directly.
struct TrackCatalog {
    PerSlot<std::string> paths;
    const std::string& operator[](size_t slot) const { return paths[slot]; }
    std::string& operator[](size_t slot) { return paths[slot]; }
};

// Lists "tracks" under the working folder: a file "N_name.trk" fills slot N.
// A missing or unreadable folder gives free slots. Files are not parsed here.
TrackCatalog scan_track_slots();

// The file of slot `preferred` when it has one, else of the first slot that
// has one; empty when every slot is free.
const std::string& first_track_of(const TrackCatalog& catalog, int32_t preferred);
