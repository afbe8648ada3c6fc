// The car's size in track cells. A car is drawn at a fixed size in pixels at
// the track's world scale (sim/world_scale.h), so on a large track, drawn
// with few pixels to a cell, it covers more cells; its contact box and its
// place on the start grid are measured in those pixels as well. The race
// takes the body once, when the track is chosen.
#pragma once

#include <cstdint>

struct CarBody {
    double half_length = 13.2 / 18;  // along the heading: 11 x 1.2 pixels
    double half_width = 6.6 / 18;    // across it: 5.5 x 1.2 pixels
    // How far each car stands from the start cell's centre, across the start
    // direction: 8 pixels, so the two never overlap.
    double start_offset = 8.0 / 18;
};

// The body at `pixels_per_cell` (the world scale; at least 1).
inline CarBody car_body_at_scale(int32_t pixels_per_cell) {
    const double s = pixels_per_cell < 1 ? 1 : pixels_per_cell;
    return CarBody{13.2 / s, 6.6 / s, 8.0 / s};
}
