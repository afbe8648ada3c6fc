// Ghost laps on disk: the ".trace" file format (the rule that names a
// player's file for a track is the race's, race/ghosts.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "race/ghosts.h"
#include "sim/car.h"

// Largest substep count and sample count a trace file may announce.
constexpr uint32_t kTraceMaxSubsteps = 1000;
constexpr uint32_t kTraceMaxSamples = 10000000;

// The eight bytes that open a trace file.
struct TraceHeader {
    uint32_t substeps = 0;
    uint32_t count = 0;
};
// Opens a plain file (never a pipe or a device) and reads its header, leaving
// the stream at the first sample; null when either fails. The caller closes it.
std::FILE* open_trace(const std::string& path, TraceHeader& header);

// Writes the header (substeps, at least 1; count) and the samples, replacing
// the file atomically. False when any part of the write fails; the previous
// file then stays.
bool write_trace(const std::string& path, const std::vector<CarState>& samples, int32_t substeps);
// Empties `samples` and sets *substeps to 1, then reads the file. Rejects
// (false, list empty) a missing file, a substep count outside 1..1000, a
// sample count above ten million, and a file whose size does not match its
// count, before anything is allocated for the samples.
bool read_trace(const std::string& path, std::vector<CarState>& samples, int32_t* substeps = nullptr);
