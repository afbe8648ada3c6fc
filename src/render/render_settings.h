// The program-wide render settings, shared by every view. They belong to the
// drawing alone: the race takes what it needs of the world scale (the car's
// size in cells, sim/car_body.h) when a track is chosen, and nothing below
// render reads them.
#pragma once

#include <cstdint>

extern int32_t world_scale;    // pixels per track cell at zoom level 0
extern int32_t zoom_level;     // zoom step, at most 8
extern bool smooth_panning;    // spring camera (true) or snap (false)
extern bool alt_ghost_sprite;  // outline ghost sprite instead of the faded car
