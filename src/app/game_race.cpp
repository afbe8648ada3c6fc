/*
 * Drives one race by handing a single state_ to the race and store helpers, so the methods here
 * mostly choose arguments and reset fields. A restart has two halves: reset_cars places the cars
 * and stamps their clocks, while start clears the session's result fields and outcome_. go then
 * stamps the clocks again at the moment the race really begins. As the race runs, note and
 * count_head_to_head gather in outcome_ what the results need beyond the cars and the session.
 */
#include "app/game_race.h"

#include "race/flying_start.h"
#include "race/race_end.h"
#include "race/substep.h"
#include "store/best_ever_ghost.h"
#include "store/head_to_head.h"

GameRace::GameRace(bool arcade, bool red_ai, bool blue_ai) : arcade_(arcade), red_ai_(red_ai), blue_ai_(blue_ai) {
    state_.red.player = 1;
    state_.blue.player = 2;
}

void GameRace::set_mode(bool practice, int32_t laps) {
    // Practice sets both flags and ignores `laps`: (true, 5) stores 0 laps, (false, 5) clears the
    // flags and stores 5. An earlier toggle_flying_start is overwritten either way.
    state_.session.flying_start = state_.session.no_countdown = practice ? 1 : 0;
    state_.session.laps = practice ? 0 : laps;
}

bool GameRace::toggle_flying_start() {
    // Only the flag changes here; the cars move at the next reset_cars, which reads it.
    state_.session.flying_start = !state_.session.flying_start;
    return state_.session.flying_start != 0;
}

RaceConfig GameRace::config(const Track& track, const TrackKey& key, const std::string& path,
                            const CarBody& body) const {
    RaceConfig config;
    config.track = &track;
    config.track_key = key;
    config.track_path = path;
    config.arcade = arcade_;
    config.substeps = substeps_per_step();
    config.body = body;
    return config;
}

void GameRace::reset_cars(const Track& track, const TrackKey& key, const CarBody& body) {
    reset_racer(state_.red, track, -1, body);
    reset_racer(state_.blue, track, +1, body);
    for (Racer* r : {&state_.red, &state_.blue}) {
        r->progress.finish_ms = 0;
        r->progress.lap_start_ms = r->progress.race_start_ms = static_cast<double>(state_.sim_clock_ms);
    }
    red_best_ever_ = load_best_ever_ghost(state_.red.name, key);
    blue_best_ever_ = load_best_ever_ghost(state_.blue.name, key);
    // Must follow the reset_racer calls, since it moves cars that already stand at the start.
    if (state_.session.flying_start) arm_flying_start(state_.red, state_.blue, track);
}

void GameRace::start(uint32_t now, bool wipe_ghosts) {
    RaceSession& session = state_.session;
    session.start_ticks = now;
    if (wipe_ghosts) {
        for (Racer* r : {&state_.red, &state_.blue}) {
            r->progress.ghost.clear();
            r->progress.ghost_lap_ms = 0;
            r->progress.best_lap_ms = 0;
        }
    }
    session.first_finish_ticks = 0;
    session.winner = 0;
    session.race_over = 0;
    session.race_over_ticks = 0;
    // Replaced whole, so neither out-of-time flags nor the head-to-head line carry over from the
    // previous race.
    outcome_ = RaceOutcome{};
}

void GameRace::go() {
    for (Racer* r : {&state_.red, &state_.blue}) {
        r->progress.lap_start_ms = r->progress.race_start_ms = static_cast<double>(state_.sim_clock_ms);
        // Emptied together with the clock stamp, so a recorded lap and its time begin at the same
        // instant.
        r->progress.recording.clear();
    }
}

void GameRace::use_best_ever_ghosts() {
    use_saved_ghost(state_.red.progress, red_best_ever_);
    use_saved_ghost(state_.blue.progress, blue_best_ever_);
}

void GameRace::end_now(uint32_t now) {
    end_race(state_.session, now);
}

int GameRace::advance(const RaceConfig& config, const FrameInput& input, uint32_t& step_accumulator_ms,
                      const std::function<void(const RaceState&, Controls&, Controls&)>& players,
                      const FrameHooks& hooks) {
    FrameDrivers drivers;
    drivers.players = players;
    drivers.red_ai = red_ai_;
    drivers.blue_ai = blue_ai_;
    return advance_race_frame(state_, config, input, step_accumulator_ms, drivers, hooks, step_events_);
}

void GameRace::note(const RaceEvents& events) {
    for (const RaceEvent& e : events)
        if (e.kind == RaceEventKind::out_of_time) outcome_.out_of_time[e.player == 1 ? 0 : 1] = true;
}

std::string GameRace::count_head_to_head(const LogSink& log) {
    std::string problem;
    // The leading :: is needed: inside the class the plain name would find this method instead of
    // the free function.
    outcome_.head_to_head_line = ::count_head_to_head(head_to_head_path(), state_.session, state_.red.name,
                                                      state_.blue.name, arcade_, log, &problem);
    return problem;
}

std::optional<CarPose> GameRace::ghost(int player, double alpha) const {
    return ghost_pose(racer(player).progress, state_.sim_clock_ms, kStepMs, alpha);
}
