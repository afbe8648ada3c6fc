// The car as the driving model moves it: a plain value that holds only what a
// substep reads and writes, so a whole race can be saved and restored by
// assignment. What the players see of a car lives in render, its laps and
// clocks in race, the players' options in input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/angles.h"
#include "sim/car_tuning.h"

// Also a ghost sample and one record of a .trace file: the layout is part of
// the file format.
struct CarState {
    double x = 0, y = 0;
    double speed = 0;
    double heading = 0;
    double vel_dir = 0;
    double drive = 0;
    uint8_t drifting = 0;
    uint8_t wall_flag = 0;
    uint8_t reserved[6] = {};
};
static_assert(sizeof(CarState) == 56, "CarState is stored in .trace files");
static_assert(offsetof(CarState, drifting) == 48, "CarState is stored in .trace files");
static_assert(offsetof(CarState, wall_flag) == 49, "CarState is stored in .trace files");

struct Controls {
    uint8_t accelerate = 0;
    uint8_t handbrake = 0;
    uint8_t left = 0;
    uint8_t right = 0;
};

struct Car {
    CarState state;
    // The state at the start of the current 10 ms step; drawing interpolates
    // between the two.
    CarState prev_state;
    // What the car is driven with in this step (the handbrake tap applied
    // per substep on top, see effective_controls).
    Controls controls;
    uint8_t handbrake_prev = 0;    // the handbrake as seen at the previous substep
    int32_t handbrake_window = 0;  // substeps left in which steering keeps the handbrake on
    float rumble = 0;              // of the ground under the car at the last substep, 0..1
};
static_assert(std::is_trivially_copyable_v<Car>, "a race state is saved and restored by assignment");

// A car's pose as drawn this frame (interpolated between physics steps), or a
// ghost's.
struct CarPose {
    double x = 0, y = 0;  // cells
    double speed = 0;
    double heading = 0;  // radians
};

// The pose `alpha` of the way from the car's previous physics step to its
// current one, turning the short way round.
inline CarPose interpolated_pose(const Car& car, double alpha) {
    const CarState& p = car.prev_state;
    const CarState& s = car.state;
    CarPose pose;
    pose.x = p.x + (s.x - p.x) * alpha;
    pose.y = p.y + (s.y - p.y) * alpha;
    pose.speed = s.speed;
    pose.heading = p.heading + wrap_angle(s.heading - p.heading) * alpha;
    return pose;
}
