// A record lap and its ghost saved together: the ghost file first, the
// best-lap store after it, so that the store never names a ghost that was not
// written. When either write fails, the player's old entry and the ghost file
// it names are left as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/car.h"
#include "track/track_key.h"

struct SavedLap {
    int result = 0;             // as record_lap answers: 0 not a record, 1 personal best, 2 track record
    bool ghost_saved = false;   // the ghost file holds this lap
    bool store_saved = false;   // the store holds this lap
    bool ghost_failed = false;  // the ghost could not be written, so the store was left alone
    // A record that is not kept: why, in a few words for the players ("disk
    // full"); empty when it was kept or was no record.
    std::string problem;
};

// Offers the lap to the store (record_lap's rules). For an answer of 1 or 2
// with a ghost, the ghost goes to data_path(ghost_file) and then the store is
// rewritten; without a ghost (or without a file name for it) the entry names
// no ghost. A failed store write prints the store's message (and takes the
// new ghost back); a failed ghost write prints nothing, and then the store is
// not written either.
SavedLap record_lap_with_ghost(const std::string& name, const TrackKey& track, const std::string& ghost_file, double seconds,
                               const std::vector<CarState>& ghost, int32_t substeps);
