// Reading .trk files, and the built-in oval used when no track file loads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "track/track.h"

// Largest grid a track file may claim. A track must fit a texture at one pixel
// per cell at least, and no renderer we draw with goes beyond 16384 pixels a
// side; the cell count bound keeps a load's peak (the cells, the three maps
// at 6 bytes a cell and the scratch space of their making) near 320 MB, for
// a grid of 4096 x 4096 cells that is all road.
constexpr int32_t kMaxTrackSide = 16384;
constexpr int64_t kMaxTrackCells = int64_t{4096} * 4096;

// The grid, start and goal line of a track file without the maps derived from
// them: what a glance at a track needs. On failure `problem` (when given)
// says why in a few words for the player ("no start marker"); a file whose
// grid was read but lacks a marker still leaves that grid in `track`, so it
// can be drawn. Otherwise `track` keeps its previous contents. The messages of
// load_track go to `messages`.
bool read_track_grid(const std::string& path, Track& track, std::string* problem, std::FILE* messages = nullptr);

// A track from a grid made in memory (the track editor's): its markers found
// and its maps built as a file's would be. False, with `problem` as above,
// when the grid lacks a marker or its size is not that of the cells.
bool track_from_cells(int32_t width, int32_t height, std::vector<uint8_t> cells, Track& track, std::string* problem);

// Overwrites `track` only on success; on failure it keeps its previous
// contents and says why on `messages` (nothing when it is null).
bool load_track(const std::string& path, Track& track, std::FILE* messages = stderr);

// 120 x 72 oval with a barrier band inside; never fails.
Track make_default_track();
