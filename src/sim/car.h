// The car as the driving model moves it: a plain value that holds only what a
// substep reads and writes, so a whole race can be saved and restored by
// assignment. What the players see of a car lives in render, its laps and
// clocks in race, the players' options in input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Driving-model tuning, fixed for the run. Units: positions in cells, speeds
// and drive in cells per substep, angles in radians per substep, one substep
// being 1 ms of game time at the default SIM_SPEED. The values were tuned by
// driving the shipped tracks: a full-throttle car settles just under 0.32
// cells per substep (SIM_REV_MAX - 1/12), a handbrake tap turns it into a drift that SIM_SKID bleeds off over
// about a quarter of a second (1 - 0.996 per substep), and a kerb costs about
// a tenth of the speed per 100 substeps (SIM_RW_RESIST).
constexpr double SIM_ACC = 0.0005;
constexpr double SIM_TURN = 0.01;
constexpr double SIM_GRIP = 1.0;
constexpr double SIM_SKID = 0.996;
constexpr double SIM_SKID_THR = 0.004;
constexpr double SIM_VSCALE = 1.0;
constexpr double SIM_REV_MAX = 0.4;
constexpr double SIM_TURN_SK = 0.39;
constexpr double SIM_SIDE_GRIP = 0.0025;
constexpr double SIM_SPEED = 10.0;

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
