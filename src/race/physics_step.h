// One 10 ms physics step of both cars, as the frame, the headless race runner
// and the benchmarks play it.
#pragma once

#include <cstdint>
#include <functional>

#include "race/race_events.h"
#include "race/race_state.h"

// Physics step length in milliseconds of the simulation clock.
constexpr uint32_t kStepMs = 10;

// Called after every substep that ran: car 0 is red, 1 is blue; hit is the
// substep's wall result.
using SubstepObserver = std::function<void(int car_index, bool hit)>;

// Drives each car with its Controls of the input, takes the previous-state
// snapshot of both, runs their substeps and advances the simulation clock by
// kStepMs. A car that hits a wall skips the rest of its substeps in this
// step. Outside arcade mode the red car runs all its substeps before the blue
// car; in arcade mode they interleave substep by substep with car contact,
// which runs for every substep index even once both cars have stopped. The
// step's events are appended to `events`.
void run_race_step(RaceState& state, const RaceConfig& config, const StepInput& input, RaceEvents& events,
                   const SubstepObserver& observer = nullptr);
