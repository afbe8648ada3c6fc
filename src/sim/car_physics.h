// The driving model: one substep of one car, and putting cars on the grid.
#pragma once

#include <cstdint>

#include "sim/car.h"
#include "sim/car_body.h"
#include "track/track.h"

// The car's controls with the handbrake-tap rule applied: for 200 substeps
// after a fresh handbrake press, steering keeps the handbrake on. Updates the
// car's tap bookkeeping, never its `controls`.
Controls effective_controls(Car& car);

// Moves the car by one substep. `resistance` is the surface's extra loss
// (surface_at). Allocates nothing.
void step_car(Car& car, const Controls& controls, double resistance);

// side: -1 for the red car, +1 for the blue car; the two stand side by side
// across the driving direction on the start cell, body.start_offset from its
// centre.
void place_at_start(Car& car, const Track& track, int side, const CarBody& body);

// A new race: the car on the start, standing, its controls cleared and its
// previous state the same. The race's own reset is reset_racer (race/racer.h).
void reset_car(Car& car, const Track& track, int side, const CarBody& body);
