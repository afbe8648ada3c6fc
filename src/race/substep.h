// One car's substep of a physics step: surface, handbrake tap, physics, wall,
// goal line, lap bookkeeping and ghost sampling. The frame, the headless race
// runner, the replay test and benchmarks all drive races through this call.
// It touches no file, prints nothing and plays nothing: what happened comes
// back as events (race/race_events.h).
#pragma once

#include <cstdint>

#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_state.h"
#include "race/racer.h"

// What a substep needs beside the racer; the pointers are borrowed.
struct SubstepContext {
    const RaceConfig* config = nullptr;  // required
    RaceSession* race = nullptr;         // required
    RaceEvents* events = nullptr;        // required: what happened is appended here
    uint64_t sim_clock_ms = 0;           // C: the clock at the start of this physics step
    uint32_t wall_ticks = 0;             // the frame's wall-clock time: banners, finish times
    bool countdown_running = false;      // no recording while the countdown runs
    bool keep_samples = true;            // false: no recording (a guessed step of a network race)
};

// Runs substep `index` (0..S-1) of the racer's car. True when the car ended
// at a wall: the caller skips the car's remaining substeps of this step
// (their samples are already recorded). What happened is appended to
// ctx.events.
bool run_substep(Racer& racer, int32_t index, const SubstepContext& ctx);

// The substep count the frame uses for SIM_SPEED: its integer part, at least 1.
int32_t substeps_per_step();
