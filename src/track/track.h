// A loaded track: the grid of cell characters and the maps derived from it.
// A plain value that owns its arrays and is moved, not shared.
#pragma once

#include <cstdint>
#include <vector>

struct Track {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> cells;          // row-major, cell (c, r) at r * width + c
    std::vector<uint8_t> road_distance;  // distance class to the nearest road cell, 0..5
    std::vector<int32_t> progress;       // lap-progress number, -1 where unreached
    // 0 on walls, else 1 + whole cells of open ground around the cell (see
    // build_wall_clearance); empty when not built, and then unused.
    std::vector<uint8_t> wall_clearance;
    uint8_t wall_clearance_max = 0;  // the largest value of wall_clearance; 0 when empty
    int32_t progress_max = 0;
    int32_t start_col = 0;
    int32_t start_row = 0;
    double start_angle = 0;
    int32_t goal_min_col = 0;
    int32_t goal_min_row = 0;
    int32_t goal_max_col = 0;
    int32_t goal_max_row = 0;
};
