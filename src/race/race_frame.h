// One frame of a race: the cars' controls (players, then the computer
// drivers, then the race's own rules), then the frame's fixed physics steps,
// each followed by carrying out what it reported. The game's frame, the
// headless race runner and the replay test all advance races through it.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "race/physics_step.h"
#include "race/race_effects.h"
#include "race/substep.h"
#include "sim/ai_recovery.h"
#include "sim/car.h"

// Physics step length and the most wall-clock time one frame may simulate.
constexpr uint32_t kStepMs = 10;
constexpr uint32_t kMaxFrameSimMs = 200;

// Who writes the cars' controls this frame.
struct FrameDrivers {
    // The players' controls (keyboard and gamepads, or a recording), written
    // before the computer drivers; may be empty.
    std::function<void(Car& red, Car& blue)> players;
    bool red_ai = false;  // the computer drives the red car
    bool blue_ai = false;
    // The computer driver's memory of each car for getting going again when
    // stuck (sim/ai_recovery.h); null: drive_ai alone.
    AiRecovery* red_recovery = nullptr;
    AiRecovery* blue_recovery = nullptr;
};

// What the caller does around the steps; every member may be empty.
struct FrameHooks {
    RaceSoundSink sound;               // sounds of the steps' events
    SubstepObserver after_substep;     // after every substep that ran
    std::function<void()> after_step;  // after each step, its events and the clock's advance
};

// The race's time: the simulation clock (+10 per step) and the wall-clock
// milliseconds not simulated yet.
struct RaceClock {
    uint64_t sim_clock_ms = 0;
    uint32_t step_accumulator_ms = 0;
};

// Writes both cars' controls: cleared after the race is over, else the
// players' and the computer drivers'; cleared while the countdown runs
// (which also holds the lap and race clocks at the simulation clock), the
// clocks held while a car awaits its flying start (and the computer drivers'
// memories cleared, since a car held at the start is not stuck), and a finished car's
// controls cleared once it has faded out.
void write_frame_controls(Car& red, Car& blue, const SubstepContext& ctx, uint64_t sim_clock_ms,
                          const FrameDrivers& drivers);

// Writes the controls, then runs as many 10 ms steps as the accumulator holds
// (at most kMaxFrameSimMs of it, the rest is dropped; at most max_steps). Each
// step's events are carried out right after it (carry_out_race_events). ctx
// holds the frame's wall-clock time and the race; its clock and event list
// are set here. Returns the number of steps run.
int advance_race_frame(Car& red, Car& blue, SubstepContext& ctx, RaceClock& clock, const FrameDrivers& drivers,
                       const FrameHooks& hooks, uint64_t max_steps = std::numeric_limits<uint64_t>::max());
