// The car's size in track cells. A car is drawn at a fixed size in pixels at
// the track's world scale (sim/world_scale.h), so on a large track, drawn
// with few pixels to a cell, it covers more cells; its contact box and its
// place on the start grid are measured in those pixels as well. The race
// takes the body once, when the track is chosen.
#pragma once

#include <cstdint>

#include "sim/car_tuning.h"

struct CarBody {
    double half_length = SIM_CAR_HALF_LENGTH / 18;  // along the heading
    double half_width = SIM_CAR_HALF_WIDTH / 18;    // across it
    // How far each car stands from the start cell's centre, across the start
    // direction, so the two never overlap.
    double start_offset = SIM_START_OFFSET / 18;
};

// The body at `pixels_per_cell` (the world scale; at least 1).
inline CarBody car_body_at_scale(int32_t pixels_per_cell) {
    const double s = pixels_per_cell < 1 ? 1 : pixels_per_cell;
    return CarBody{SIM_CAR_HALF_LENGTH / s, SIM_CAR_HALF_WIDTH / s, SIM_START_OFFSET / s};
}
