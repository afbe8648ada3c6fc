// Which track file sits in which of the nine slots, from the file names in
// the "tracks" folder ("3_forest.trk" is slot 3).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// How many track slots there are: the digit keys 1 to 9 choose them in a
// race, the menu shows a card for each, the file names begin with the digit.
constexpr int32_t kTrackSlots = 9;

// Entry d (1..9) is the path of slot d's file, empty when the slot is free;
// entry 0 is always empty so a slot number indexes directly.
struct TrackCatalog {
    std::array<std::string, kTrackSlots + 1> paths;
    const std::string& operator[](size_t slot) const { return paths[slot]; }
    std::string& operator[](size_t slot) { return paths[slot]; }
};

// Lists "tracks" under the working folder. A missing or unreadable folder
// gives nine free slots. Files are not parsed here.
TrackCatalog scan_track_slots();
