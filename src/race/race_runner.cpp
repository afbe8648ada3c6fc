#include "race/race_runner.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "race/flying_start.h"
#include "race/race_end.h"
#include "race/race_frame.h"
#include "race/race_session.h"
#include "race/substep.h"
#include "sim/ai_driver.h"
#include "sim/ai_recovery.h"
#include "sim/car_physics.h"
#include "sim/world_scale.h"

namespace {

// The steps and the race-end rules take the wall clock; during a headless
// race it is this counter, advanced by one frame length per frame. Starts
// above 0 because a finish time of 0 reads as "still racing".
uint32_t g_fake_ticks = 0;
uint32_t fake_ticks() {
    return g_fake_ticks;
}

struct RunnerCar {
    Car* car;
    CarRaceResult* result;
    double anchor_x = 0, anchor_y = 0;
    uint64_t anchor_step = 0;
};

// Substep bookkeeping the race rules do not keep: the list of lap times, the
// wall hits and the finishing order.
void after_substep(RunnerCar& rc, bool hit_wall, int32_t& finishers) {
    if (hit_wall) ++rc.result->wall_hits;
    while (static_cast<int32_t>(rc.result->lap_ms.size()) < rc.car->laps)
        rc.result->lap_ms.push_back(rc.car->last_lap_ms);
    if (rc.car->finish_ticks != 0 && rc.result->place == 0) rc.result->place = ++finishers;
}

// A car that has not left a small circle for a long time is stuck (against
// a wall, or turning on the spot). Checked once per step.
void watch_for_stuck(RunnerCar& rc, uint64_t step, const RaceSetup& setup) {
    const CarState& s = rc.car->state;
    if (std::hypot(s.x - rc.anchor_x, s.y - rc.anchor_y) > setup.stuck_radius) {
        rc.anchor_x = s.x;
        rc.anchor_y = s.y;
        rc.anchor_step = step;
        return;
    }
    if (rc.car->finish_ticks == 0 && static_cast<double>(step - rc.anchor_step) * 10 >= setup.stuck_seconds * 1000)
        rc.result->stuck = true;
}

}  // namespace

RaceDriver computer_driver() {
    return [](const Car& self, const Car& other, const Track& track) { return drive_ai(self, other, track); };
}

uint64_t default_step_limit(const Track& track, int32_t laps) {
    // A lap is about progress_max cells long; allow an average of 1/8 cell per
    // 10 ms step (a car at full drive covers about 3), plus the out-of-time
    // window and some slack.
    const uint64_t per_lap = std::max<uint64_t>(6000, 8 * static_cast<uint64_t>(std::max(0, track.progress_max) + 2));
    return per_lap * static_cast<uint64_t>(std::max(1, laps)) + 3000;
}

RaceResult run_race(const Track& track, const RaceSetup& setup) {
    RaceResult out;
    // The world scale the game picks when it loads the track, for a renderer
    // whose textures go up to `max_texture` pixels a side.
    const int32_t max_texture = setup.max_texture > 0 ? setup.max_texture : 16384;
    const int32_t scale = setup.world_scale > 0
                              ? setup.world_scale
                              : world_scale_for_size(max_texture, max_texture, track.width, track.height);
    g_fake_ticks = 1000;
    set_tick_source(fake_ticks);

    const uint32_t frame_ms = std::max<uint32_t>(1, setup.frame_ms);
    const uint64_t max_steps = setup.max_steps ? setup.max_steps : default_step_limit(track, setup.laps);

    Car red, blue;
    red.player = 1;
    blue.player = 2;
    reset_for_race(red, track, -1, now_ticks(), scale);
    reset_for_race(blue, track, +1, now_ticks(), scale);
    uint64_t sim_clock_ms = 0;
    for (Car* c : {&red, &blue}) {
        c->finish_ms = 0;
        c->lap_start_ms = c->race_start_ms = static_cast<double>(sim_clock_ms);
    }
    if (setup.flying_start) arm_flying_start(red, blue, track);

    RaceSession race;
    race.start_ticks = now_ticks();
    race.laps = std::max(1, setup.laps);

    SubstepContext ctx;
    ctx.substeps = substeps_per_step();
    ctx.arcade = setup.arcade;
    ctx.world_scale = scale;
    ctx.track = &track;
    ctx.race = &race;

    RunnerCar cars[2] = {{&red, &out.car[0]}, {&blue, &out.car[1]}};
    for (RunnerCar& rc : cars) {
        rc.anchor_x = rc.car->state.x;
        rc.anchor_y = rc.car->state.y;
    }
    AiRecovery recovery[2];  // the computer driver's memory for each car
    int32_t finishers = 0;
    uint32_t accumulator = 0;

    // Controls once per frame, as the frame writes them; the computer
    // drives every car without a driver of the setup's. The drivers, the
    // hooks and the event list are made once: they only borrow what lives
    // as long as the race.
    FrameDrivers drivers;
    drivers.players = [&](Car& r, Car& b) {
        if (setup.red) r.controls = setup.red(r, b, track);
        if (setup.blue) b.controls = setup.blue(b, r, track);
    };
    drivers.red_ai = !setup.red;
    drivers.blue_ai = !setup.blue;
    if (setup.recovery) {
        drivers.red_recovery = &recovery[0];
        drivers.blue_recovery = &recovery[1];
    }
    FrameHooks hooks;  // a headless race plays no sound
    hooks.after_substep = [&](int k, bool hit) { after_substep(cars[k], hit, finishers); };
    hooks.after_step = [&] {
        ++out.steps;
        for (RunnerCar& rc : cars) watch_for_stuck(rc, out.steps, setup);
        if (setup.on_step) setup.on_step(out.steps, red, blue);
    };
    RaceEvents events;  // kept between steps, so its room is reused
    ctx.events = &events;

    while (out.steps < max_steps && !(red.finish_ticks != 0 && blue.finish_ticks != 0)) {
        g_fake_ticks += frame_ms;
        accumulator += frame_ms;
        const uint32_t t = now_ticks();

        if (apply_out_of_time(race, red, blue, sim_clock_ms, t) > 0)
            for (RunnerCar& rc : cars)
                if (rc.car->finish_ticks != 0 && rc.result->place == 0) {
                    rc.result->out_of_time = true;
                    rc.result->place = ++finishers;
                }

        ctx.wall_ticks = t;
        RaceClock clock{sim_clock_ms, accumulator};
        advance_race_frame(red, blue, ctx, clock, drivers, hooks, max_steps - out.steps);
        sim_clock_ms = clock.sim_clock_ms;
        accumulator = clock.step_accumulator_ms;

        // Fades decide when a finished car's controls go dead; then game over.
        const uint32_t t2 = now_ticks();
        for (RunnerCar& rc : cars) {
            if (rc.car->finish_ticks == 0) continue;
            rc.car->fade_alpha = car_fade_alpha(t2 - rc.car->finish_ticks);
        }
        if (race_over_due(race, red, blue, t2)) end_race(race, t2);
    }

    for (int k = 0; k < 2; ++k) out.car[k].takeovers = recovery[k].takeovers;
    for (RunnerCar& rc : cars) {
        rc.result->laps = rc.car->laps;
        rc.result->finished = rc.car->finish_ticks != 0;
        if (rc.result->finished) rc.result->race_ms = rc.car->finish_ms - rc.car->race_start_ms;
    }
    out.winner = race.winner;
    out.both_finished = out.car[0].finished && out.car[1].finished;

    set_tick_source(nullptr);
    return out;
}
