#include "race/race_runner.h"

#include <algorithm>
#include <cmath>

#include "race/flying_start.h"
#include "race/race_end.h"
#include "race/race_frame.h"
#include "race/race_log.h"
#include "race/substep.h"
#include "sim/ai_driver.h"
#include "sim/world_scale.h"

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

RaceRun::RaceRun(const Track& track, const RaceSetup& setup) : track_(track), setup_(setup) {
    // The world scale the game picks when it loads the track, for a renderer
    // whose textures go up to `max_texture` pixels a side.
    const int32_t max_texture = setup.max_texture > 0 ? setup.max_texture : 16384;
    const int32_t scale = setup.world_scale > 0
                              ? setup.world_scale
                              : world_scale_for_size(max_texture, max_texture, track.width, track.height);
    setup_.frame_ms = std::max<uint32_t>(1, setup.frame_ms);
    max_steps_ = setup.max_steps ? setup.max_steps : default_step_limit(track, setup.laps);
    // The wall clock starts above 0, as a finish time of 0 reads as "still
    // racing".
    wall_ticks_ = 1000;

    config_.track = &track_;
    config_.track_key = setup.track_key;
    config_.track_path = setup.track_path;
    config_.substeps = substeps_per_step();
    config_.arcade = setup.arcade;
    config_.body = car_body_at_scale(scale);

    state_.red.player = 1;
    state_.blue.player = 2;
    state_.red.name = setup.red_name;
    state_.blue.name = setup.blue_name;
    reset_racer(state_.red, track, -1, config_.body);
    reset_racer(state_.blue, track, +1, config_.body);
    for (Racer* r : {&state_.red, &state_.blue}) {
        r->progress.finish_ms = 0;
        r->progress.lap_start_ms = r->progress.race_start_ms = static_cast<double>(state_.sim_clock_ms);
    }
    if (setup.flying_start) arm_flying_start(state_.red, state_.blue, track);
    state_.session.start_ticks = wall_ticks_;
    state_.session.laps = std::max(1, setup.laps);

    const Racer* racers[2] = {&state_.red, &state_.blue};
    for (int k = 0; k < 2; ++k) {
        watch_[k].x = racers[k]->car.state.x;
        watch_[k].y = racers[k]->car.state.y;
    }
}

bool RaceRun::done() const {
    return out_.steps >= max_steps_ ||
           (state_.red.progress.finish_ticks != 0 && state_.blue.progress.finish_ticks != 0);
}

// Substep bookkeeping the race rules do not keep: the list of lap times, the
// wall hits and the finishing order.
void RaceRun::after_substep(int k, bool hit_wall) {
    CarRaceResult& result = out_.car[k];
    const CarProgress& car = (k == 0 ? state_.red : state_.blue).progress;
    if (hit_wall) ++result.wall_hits;
    while (static_cast<int32_t>(result.lap_ms.size()) < car.laps) result.lap_ms.push_back(car.last_lap_ms);
    if (car.finish_ticks != 0 && result.place == 0) result.place = ++finishers_;
}

// A car that has not left a small circle for a long time is stuck (against
// a wall, or turning on the spot). Checked once per step.
void RaceRun::after_step() {
    ++out_.steps;
    const Racer* racers[2] = {&state_.red, &state_.blue};
    for (int k = 0; k < 2; ++k) {
        out_.car[k].wrong_way_steps += racers[k]->progress.wrong_way.shown ? 1 : 0;
        const CarState& s = racers[k]->car.state;
        Watch& w = watch_[k];
        if (std::hypot(s.x - w.x, s.y - w.y) > setup_.stuck_radius) {
            w.x = s.x;
            w.y = s.y;
            w.step = out_.steps;
            continue;
        }
        if (racers[k]->progress.finish_ticks == 0 &&
            static_cast<double>(out_.steps - w.step) * 10 >= setup_.stuck_seconds * 1000)
            out_.car[k].stuck = true;
    }
    if (setup_.on_step) setup_.on_step(out_.steps, state_.red.car, state_.blue.car);
}

void RaceRun::carry_out(RaceEvents& events) {
    if (setup_.events) setup_.events(events);
    for (const RaceEvent& e : events) {
        if (e.kind == RaceEventKind::out_of_time) {
            CarRaceResult& result = out_.car[e.player == 1 ? 0 : 1];
            result.out_of_time = true;
            if (result.place == 0) result.place = ++finishers_;
        }
        if (setup_.log.out) {
            const std::string line = race_event_line(e);
            if (!line.empty()) setup_.log.say(line);
        }
    }
}

void RaceRun::frame() {
    wall_ticks_ += setup_.frame_ms;
    accumulator_ += setup_.frame_ms;

    // Controls once per frame, as the frame writes them; the computer
    // drives every car without a driver of the setup's.
    FrameDrivers drivers;
    drivers.players = [this](const RaceState& s, Controls& red, Controls& blue) {
        if (setup_.red) red = setup_.red(s.red.car, s.blue.car, track_);
        if (setup_.blue) blue = setup_.blue(s.blue.car, s.red.car, track_);
    };
    drivers.red_ai = !setup_.red;
    drivers.blue_ai = !setup_.blue;
    drivers.recovery = setup_.recovery;
    FrameHooks hooks;  // a headless race plays no sound
    hooks.events = [this](RaceEvents& events) { carry_out(events); };
    hooks.after_substep = [this](int k, bool hit) { after_substep(k, hit); };
    hooks.after_step = [this] { after_step(); };
    FrameInput input;
    input.wall_ticks = wall_ticks_;
    advance_race_frame(state_, config_, input, accumulator_, drivers, hooks, events_, max_steps_ - out_.steps);
    // Fades decide when a finished car's controls go dead; then game over.
    settle_race_frame(state_, wall_ticks_);
}

RaceResult RaceRun::result() const {
    RaceResult out = out_;
    const Racer* racers[2] = {&state_.red, &state_.blue};
    for (int k = 0; k < 2; ++k) {
        const CarProgress& car = racers[k]->progress;
        out.car[k].takeovers = racers[k]->ai.takeovers;
        out.car[k].laps = car.laps;
        out.car[k].finished = car.finish_ticks != 0;
        if (out.car[k].finished) out.car[k].race_ms = car.finish_ms - car.race_start_ms;
    }
    out.winner = state_.session.winner;
    out.both_finished = out.car[0].finished && out.car[1].finished;
    return out;
}

RaceResult run_race(const Track& track, const RaceSetup& setup) {
    RaceRun run(track, setup);
    while (!run.done()) run.frame();
    return run.result();
}
