// One car's substep of a physics step: surface, handbrake tap, physics, wall,
// goal line, lap bookkeeping and ghost sampling. The frame, the headless race
// runner, the replay test and benchmarks all drive races through this call.
#pragma once

#include <cstdint>
#include <string>

#include "race/race_session.h"
#include "sim/car.h"
#include "track/track.h"

struct AudioEngine;
struct FinishCues;

// What the frame knows and a substep needs. Filled once per physics step (or
// once per frame, updating sim_clock_ms per step); the pointers are borrowed.
struct SubstepContext {
    uint64_t sim_clock_ms = 0;          // C: the clock at the start of this physics step
    int32_t substeps = 10;              // S: substeps per step, at least 1
    bool countdown_running = false;     // no recording while the countdown runs
    bool arcade = false;                // no recording, no records, no ghost files
    int32_t track_slot = 0;             // 1..9; 0 for the built-in oval (nothing is stored)
    std::string track_path;             // names the ghost files ("tracks/3_forest.trk")
    const Track* track = nullptr;       // required
    RaceSession* race = nullptr;        // required
    AudioEngine* audio = nullptr;       // required (a plain record; it needs no device)
    FinishCues* finish_cues = nullptr;  // may be null: no cues are started
};

// Runs substep `index` (0..S-1) of `car`. True when the car ended at a wall:
// the caller skips the car's remaining substeps of this step (their samples
// are already recorded). Event lines go to standard output, flushed.
bool run_substep(Car& car, int32_t index, const SubstepContext& ctx);

// The substep count the frame uses for SIM_SPEED: its integer part, at least 1.
int32_t substeps_per_step();
