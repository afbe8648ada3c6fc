/*
 * Plays one fixed step for both cars: controls and snapshots are set first, then the substeps run
 * through one shared context, car by car or interleaved. The clock moves on only at the end, so
 * the context is filled with the time at which the step began.
 */
#include "race/physics_step.h"

#include "race/substep.h"
#include "sim/collisions.h"

void run_race_step(RaceState& state, const RaceConfig& config, const StepInput& input, RaceEvents& events,
                   const SubstepObserver& observer) {
    Racer* racers[2] = {&state.red, &state.blue};
    state.red.car.controls = input.red;
    state.blue.car.controls = input.blue;
    state.red.car.prev_state = state.red.car.state;
    state.blue.car.prev_state = state.blue.car.state;
    SubstepContext ctx;
    ctx.config = &config;
    ctx.race = &state.session;
    ctx.events = &events;
    ctx.sim_clock_ms = state.sim_clock_ms;
    ctx.wall_ticks = input.wall_ticks;
    ctx.countdown_running = input.countdown_running;
    ctx.keep_samples = input.keep_samples;
    if (!config.arcade) {
        for (int k = 0; k < 2; ++k)
            for (int32_t i = 0; i < config.substeps; ++i) {
                bool hit = run_substep(*racers[k], i, ctx);
                if (observer) observer(k, hit);
                if (hit) break;
            }
    } else {
        bool stopped[2] = {false, false};
        for (int32_t i = 0; i < config.substeps; ++i) {
            for (int k = 0; k < 2; ++k) {
                // Skipping takes the place of the break above: leaving the loop here would also
                // end the other car's substeps and the contact test.
                if (stopped[k]) continue;
                stopped[k] = run_substep(*racers[k], i, ctx);
                if (observer) observer(k, stopped[k]);
            }
            double strength = 0;
            // collide_cars has to stand first, as it fills in the strength that the second test
            // reads.
            if (collide_cars(state.red.car, state.blue.car, *config.track, config.body, strength) && strength > 0) {
                RaceEvent& e = events.emplace_back();
                e.kind = RaceEventKind::car_contact;
                e.strength = strength;
            }
        }
    }
    // Judged once per step, from where the substeps left each car.
    for (Racer* r : racers)
        note_lap_direction(r->progress.wrong_way, *config.track, r->car.state.x, r->car.state.y, state.sim_clock_ms);
    state.sim_clock_ms += kStepMs;
}
