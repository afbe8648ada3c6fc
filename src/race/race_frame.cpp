/*
 * Runs a frame in a fixed order: the time limit, the controls, then the physics steps. The
 * controls are written once into the cars and serve every step of the frame, while the accumulator
 * carries time too short for a step over to the next frame.
 */
#include "race/race_frame.h"

#include <algorithm>

#include "race/race_end.h"
#include "sim/ai_driver.h"

namespace {

// Moving both starts along with the clock keeps the elapsed lap and race times at zero until the
// hold ends.
void hold_clocks(CarProgress& car, uint64_t sim_clock_ms) {
    car.lap_start_ms = car.race_start_ms = static_cast<double>(sim_clock_ms);
}

}  // namespace

void write_frame_controls(RaceState& state, const RaceConfig& config, const FrameInput& input,
                          const FrameDrivers& drivers) {
    Racer& red = state.red;
    Racer& blue = state.blue;
    const uint64_t now_ms = state.sim_clock_ms;
    if (state.session.race_over) {
        red.car.controls = blue.car.controls = Controls{};
    } else {
        if (drivers.players) drivers.players(state, red.car.controls, blue.car.controls);
        // The computer drivers.
        const auto computer = [&](Racer& me, const Racer& other) {
            return drivers.recovery ? drive_ai_recovering(me.ai, me.car, other.car, *config.track, now_ms,
                                                          me.progress.crossed_backwards != 0)
                                    : drive_ai(me.car, other.car, *config.track);
        };
        // Runs after the players' callback, so the computer's choice replaces whatever that wrote
        // for the car.
        if (drivers.red_ai) red.car.controls = computer(red, blue);
        if (drivers.blue_ai) blue.car.controls = computer(blue, red);
    }
    // Comes after the drivers so that it overrides them; cleared any earlier, the controls would
    // be filled in again.
    if (input.countdown_running) {
        for (Racer* r : {&red, &blue}) {
            if (drivers.recovery) r->ai = AiRecovery{};
            r->car.controls = Controls{};
            hold_clocks(r->progress, now_ms);
        }
    }
    for (Racer* r : {&red, &blue}) {
        if (r->progress.awaiting_flying_start) hold_clocks(r->progress, now_ms);
        // Until its fade has run out, a finished car keeps the controls it was given above.
        if (r->progress.finish_ticks != 0 && r->progress.fade_alpha == 0) r->car.controls = Controls{};
    }
}

int advance_race_frame(RaceState& state, const RaceConfig& config, const FrameInput& input,
                       uint32_t& step_accumulator_ms, const FrameDrivers& drivers, const FrameHooks& hooks,
                       RaceEvents& events, uint64_t max_steps) {
    events.clear();
    // Handed over at once, because the list is emptied again before the first step.
    if (apply_out_of_time(state, input.wall_ticks, events) > 0 && hooks.events) hooks.events(events);

    write_frame_controls(state, config, input, drivers);

    StepInput step;
    step.wall_ticks = input.wall_ticks;
    step.countdown_running = input.countdown_running;
    // An accumulator of 37 gives three steps and keeps 7; one of 250 is cut to 200, gives twenty
    // steps and loses 50.
    uint32_t a = std::min(step_accumulator_ms, kMaxFrameSimMs);
    int steps = 0;
    while (a >= kStepMs && static_cast<uint64_t>(steps) < max_steps) {
        a -= kStepMs;
        // Written back before the step, so the hooks already see the time without it.
        step_accumulator_ms = a;
        events.clear();
        step.red = state.red.car.controls;
        step.blue = state.blue.car.controls;
        run_race_step(state, config, step, events, hooks.after_substep);
        if (hooks.events) hooks.events(events);
        ++steps;
        if (hooks.after_step) hooks.after_step();
    }
    step_accumulator_ms = a;
    return steps;
}
