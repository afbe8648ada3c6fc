/*
 * Plays one frame of a race. Controls are written once, before any step, then the accumulated time
 * is spent in fixed steps. Each step runs the physics, carries out its events and only then
 * advances the clock, so the events belong to the time at which the step began. The clock keeps
 * the unspent milliseconds for the next frame.
 */
#include "race/race_frame.h"

#include <algorithm>

#include "sim/ai_driver.h"

namespace {

void hold_clocks(Car& car, uint64_t sim_clock_ms) {
    // With both starts at the current time, the lap and race clocks read 0 until the hold ends.
    car.lap_start_ms = car.race_start_ms = static_cast<double>(sim_clock_ms);
}

}  // namespace

void write_frame_controls(Car& red, Car& blue, const SubstepContext& ctx, uint64_t sim_clock_ms,
                          const FrameDrivers& drivers) {
    if (ctx.race->race_over) {
        red.controls = blue.controls = Controls{};
    } else {
        if (drivers.players) drivers.players(red, blue);
        // The computer drivers.
        const auto computer = [&](AiRecovery* rec, const Car& car, const Car& other) {
            return rec ? drive_ai_recovering(*rec, car, other, *ctx.track, sim_clock_ms)
                       : drive_ai(car, other, *ctx.track);
        };
        if (drivers.red_ai) red.controls = computer(drivers.red_recovery, red, blue);
        if (drivers.blue_ai) blue.controls = computer(drivers.blue_recovery, blue, red);
    }
    // Comes after the drivers have written, so the countdown overrides whatever they set.
    if (ctx.countdown_running) {
        for (AiRecovery* rec : {drivers.red_recovery, drivers.blue_recovery})
            if (rec) *rec = AiRecovery{};
        for (Car* car : {&red, &blue}) {
            car->controls = Controls{};
            hold_clocks(*car, sim_clock_ms);
        }
    }
    for (Car* car : {&red, &blue}) {
        if (car->awaiting_flying_start) hold_clocks(*car, sim_clock_ms);
        if (car->finish_ticks != 0 && car->fade_alpha == 0) car->controls = Controls{};
    }
}

int advance_race_frame(Car& red, Car& blue, SubstepContext& ctx, RaceClock& clock, const FrameDrivers& drivers,
                       const FrameHooks& hooks, uint64_t max_steps) {
    write_frame_controls(red, blue, ctx, clock.sim_clock_ms, drivers);

    RaceEvents local_events;
    // A caller without a list borrows the local one; the pointer is reset before returning, as the
    // list dies with this call.
    if (!ctx.events) ctx.events = &local_events;
    // 37 ms runs 3 steps and keeps 7; 350 ms is cut to 200 and runs 20.
    uint32_t a = std::min(clock.step_accumulator_ms, kMaxFrameSimMs);
    int steps = 0;
    while (a >= kStepMs && static_cast<uint64_t>(steps) < max_steps) {
        a -= kStepMs;
        clock.step_accumulator_ms = a;
        ctx.sim_clock_ms = clock.sim_clock_ms;
        // Emptied for each step, or earlier events would be carried out again; a caller's own list
        // ends up with the last step's events only.
        ctx.events->clear();
        run_physics_step(red, blue, ctx, hooks.after_substep);
        carry_out_race_events(*ctx.events, red, blue, hooks.sound);
        clock.sim_clock_ms += kStepMs;
        ++steps;
        if (hooks.after_step) hooks.after_step();
    }
    clock.step_accumulator_ms = a;
    if (ctx.events == &local_events) ctx.events = nullptr;
    return steps;
}
