// One frame of a race: the out-of-time rule, the cars' controls (players,
// then the computer drivers, then the race's own rules), then the frame's
// fixed physics steps, each followed by handing its events to the caller to
// carry out. The game's frame, the headless race runner and the replay test
// all advance races through it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "race/physics_step.h"
#include "race/race_events.h"
#include "race/race_state.h"

// The most wall-clock time one frame may simulate.
constexpr uint32_t kMaxFrameSimMs = 200;

// Who writes the cars' controls this frame.
struct FrameDrivers {
    // The players' controls (keyboard and gamepads, or a recording), written
    // before the computer drivers; may be empty.
    std::function<void(const RaceState& state, Controls& red, Controls& blue)> players;
    bool red_ai = false;  // the computer drives the red car
    bool blue_ai = false;
    // The computer driver gets going again when stuck (sim/ai_recovery.h,
    // with each racer's `ai` memory); off, it is drive_ai alone.
    bool recovery = true;
};

// What the caller does around the steps; every member may be empty.
struct FrameHooks {
    // Carries out what the out-of-time rule and each step reported, right
    // after it and in order.
    std::function<void(RaceEvents& events)> events;
    SubstepObserver after_substep;     // after every substep that ran
    std::function<void()> after_step;  // after each step and its events
};

// What the caller knows of this frame.
struct FrameInput {
    uint32_t wall_ticks = 0;         // the frame's wall-clock time: banners, finish times
    bool countdown_running = false;  // the start countdown holds the cars
};

// Writes both cars' controls: cleared after the race is over, else the
// players' and the computer drivers'; cleared while the countdown runs
// (which also holds the lap and race clocks at the simulation clock), the
// clocks held while a car awaits its flying start (and the computer drivers'
// memories cleared, since a car held at the start is not stuck), and a finished car's
// controls cleared once it has faded out.
void write_frame_controls(RaceState& state, const RaceConfig& config, const FrameInput& input,
                          const FrameDrivers& drivers);

// The out-of-time rule, then the controls, then as many 10 ms steps as the
// accumulator holds (at most kMaxFrameSimMs of it, the rest is dropped; at
// most max_steps). Each step's events go to hooks.events right after it, in
// `events`, the caller's list (emptied before each use, so its room is
// reused). Returns the number of steps run.
int advance_race_frame(RaceState& state, const RaceConfig& config, const FrameInput& input,
                       uint32_t& step_accumulator_ms, const FrameDrivers& drivers, const FrameHooks& hooks,
                       RaceEvents& events, uint64_t max_steps = std::numeric_limits<uint64_t>::max());
