// One car's substep of a physics step: surface, handbrake tap, physics, wall,
// goal line, lap bookkeeping and ghost sampling. The frame, the headless race
// runner, the replay test and benchmarks all drive races through this call.
// It touches no file, prints nothing and plays nothing: what happened comes
// back as events (race/race_events.h).
#pragma once

#include <cstdint>
#include <string>

#include "race/race_events.h"
#include "race/race_session.h"
#include "sim/car.h"
#include "track/track.h"

// What the frame knows and a substep needs. Filled once per physics step (or
// once per frame, updating sim_clock_ms per step); the pointers are borrowed.
struct SubstepContext {
    uint64_t sim_clock_ms = 0;       // C: the clock at the start of this physics step
    int32_t substeps = 10;           // S: substeps per step, at least 1
    bool countdown_running = false;  // no recording while the countdown runs
    bool arcade = false;             // no recording, no records, no ghost files
    int32_t track_slot = 0;          // 1..9; 0 for the built-in oval (nothing is stored)
    std::string track_path;          // names the ghost files ("tracks/3_forest.trk")
    uint32_t wall_ticks = 0;         // the frame's wall-clock time: banners, finish times
    int32_t world_scale = 18;        // sizes the car box for car contact (sim/world_scale.h)
    const Track* track = nullptr;    // required
    RaceSession* race = nullptr;     // required
    RaceEvents* events = nullptr;    // required: what happened is appended here
};

// Runs substep `index` (0..S-1) of `car`. True when the car ended at a wall:
// the caller skips the car's remaining substeps of this step (their samples
// are already recorded). What happened is appended to ctx.events.
bool run_substep(Car& car, int32_t index, const SubstepContext& ctx);

// The substep count the frame uses for SIM_SPEED: its integer part, at least 1.
int32_t substeps_per_step();
