// The computer driver: looks ahead along a fan of rays, prefers free rays that
// lead forward along the lap, chases the other car when it is close ahead, and
// picks accelerate or brake from a target speed. Keeps no state between calls,
// so the same decision comes out for the same cars and track.
#pragma once

#include "sim/car.h"
#include "track/track.h"

// Distance from (x, y) along direction `dir` (radians) to the first sample,
// taken every 3 cells from 3 cells out, whose cell is outside the grid or not
// driveable; `limit` when no sample up to `limit` meets one. Cells are found
// by rounding down, so a sample at x = -0.5 lies outside the grid.
double cast_ray(const Track& track, double x, double y, double dir, double limit);

// One decision with the values that led to it, for tests and tuning tools.
struct AiDecision {
    double look_ahead = 0;    // ray length used, cells
    double steer = 0;         // chosen direction relative to the heading, radians
    double target_speed = 0;  // cells per substep
    bool chasing = false;     // aiming partly at the other car
    Controls controls;
};
AiDecision decide_ai(const Car& car, const Car& other, const Track& track);

// The controls the computer chooses for `car` this frame. Reads only the
// position, speed and heading of `car` and the position of `other`.
Controls drive_ai(const Car& car, const Car& other, const Track& track);
