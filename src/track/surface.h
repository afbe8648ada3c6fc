// What the ground means for driving: the per-cell queries every caller of the
// simulation, the wall test and the computer driver go through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "track/track.h"

// The kerbs' ('r', 'w') extra loss per substep: a driving constant, kept
// with the ground rules that apply it.
constexpr double SIM_RW_RESIST = 0.0012;

// Extra resistance for the physics step and rumble level for the engine sound.
struct Surface {
    double resistance = 0;
    float rumble = 0;
};

// Road proper: plain road, the start marker and the goal line.
inline bool is_road(uint8_t cell) {
    return cell == '.' || cell == '*' || cell == '!';
}

// Callers bound-check first.
inline uint8_t cell_at(const Track& track, int32_t col, int32_t row) {
    return track.cells[static_cast<size_t>(row) * static_cast<size_t>(track.width) + static_cast<size_t>(col)];
}

// Road anywhere; kerbs only close to the road, so a kerb band drawn too wide
// turns into a wall at its far side. Outside the grid is never driveable.
inline bool is_driveable(const Track& track, int32_t col, int32_t row) {
    if (col < 0 || row < 0 || col >= track.width || row >= track.height) return false;
    size_t i = static_cast<size_t>(row) * static_cast<size_t>(track.width) + static_cast<size_t>(col);
    uint8_t c = track.cells[i];
    if (is_road(c)) return true;
    if (c == 'r' || c == 'w') return track.road_distance[i] <= 4;
    return false;
}

// The cell is found by truncation, so x = -0.3 still reads column 0.
Surface surface_at(const Track& track, double x, double y);
