// One 10 ms physics step of both cars, as the frame, the headless race runner
// and the benchmarks play it.
#pragma once

#include <cstdint>
#include <functional>

#include "race/substep.h"
#include "sim/car.h"

// Called after every substep that ran: car 0 is red, 1 is blue; hit is the
// substep's wall result.
using SubstepObserver = std::function<void(int car_index, bool hit)>;

// Takes the previous-state snapshot of both cars, then runs their substeps.
// A car that hits a wall skips the rest of its substeps in this step. Outside
// arcade mode the red car runs all its substeps before the blue car; in arcade
// mode they interleave substep by substep with car contact, which runs for
// every substep index even once both cars have stopped. ctx.sim_clock_ms is
// the clock at the start of this step; advancing it is the caller's. The
// step's events are appended to ctx.events.
void run_physics_step(Car& red, Car& blue, const SubstepContext& ctx, const SubstepObserver& observer = nullptr);
