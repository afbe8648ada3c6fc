// The driving model: one substep of one car, and putting cars on the grid.
#pragma once

#include <cstdint>

#include "sim/car.h"
#include "track/track.h"

// The car's controls with the handbrake-tap rule applied: for 200 substeps
// after a fresh handbrake press, steering keeps the handbrake on. Updates the
// car's tap bookkeeping, never its `controls`.
Controls effective_controls(Car& car);

// Moves the car by one substep. `resistance` is the surface's extra loss
// (surface_at). Allocates nothing.
void step_car(Car& car, const Controls& controls, double resistance);

// side: -1 for the red car, +1 for the blue car; the two stand side by side
// across the driving direction on the start cell, 8 pixels at world_scale
// (sim/world_scale.h) from its centre.
void place_at_start(Car& car, const Track& track, int side, int32_t world_scale);

// Everything a new race clears. Best lap, ghosts and the name stay; the lap
// and race clocks are the caller's.
void reset_for_race(Car& car, const Track& track, int side, uint32_t now_ticks, int32_t world_scale);
