// The program-wide render settings: the only global values of the game.
// Kept free of SDL so the simulation can read the world scale.
#pragma once

#include <cstdint>

extern int32_t world_scale;    // pixels per track cell at zoom level 0
extern int32_t zoom_level;     // zoom step, at most 8
extern bool smooth_panning;    // spring camera (true) or snap (false)
extern bool alt_ghost_sprite;  // outline ghost sprite instead of the faded car
