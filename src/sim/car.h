// The car record, its physical state and the driving model's constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/camera.h"
#include "track/surface.h"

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
    CarState prev_state;
    Camera camera;
    int32_t laps = 0;
    uint8_t fade_alpha = 255;
    uint32_t finish_ticks = 0;
    uint32_t last_lap_ms = 0;
    uint32_t best_lap_ms = 0;
    uint32_t final_lap_ticks = 0;
    int32_t banner_until_ticks = 0;
    uint32_t banner_lap_ms = 0;
    uint8_t banner_session_best = 0;
    uint32_t banner_record = 0;
    Controls controls;
    double goal_prev_x = 0, goal_prev_y = 0;
    uint8_t goal_prev_valid = 0;
    double lap_start_ms = 0;
    double race_start_ms = 0;
    double finish_ms = 0;
    int32_t player = 0;
    std::string name;
    uint8_t swap_steer_reversing = 1;
    uint8_t invert_accelerate = 0;
    float rumble = 0;
    uint8_t handbrake_prev = 0;
    int32_t handbrake_window = 0;
    uint8_t crossed_backwards = 0;
    uint8_t awaiting_flying_start = 0;
    std::vector<CarState> recording;
    std::vector<CarState> ghost;
    std::vector<CarState> best_ever_ghost;
    int32_t ghost_substeps = 1;
    int32_t best_ever_substeps = 1;
    uint32_t ghost_lap_ms = 0;
};
