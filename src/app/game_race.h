// The race as the game runs it: the race state (both racers, the session,
// the simulation clock), the mode fixed by the command line (arcade, who the
// computer drives), the players' best-ever laps from the store and what the
// game-over screen needs beyond the cars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "race/ghosts.h"
#include "race/race_end.h"
#include "race/race_frame.h"
#include "race/race_results.h"
#include "race/race_state.h"
#include "sim/car_body.h"
#include "track/track.h"
#include "track/track_key.h"

class GameRace {
  public:
    GameRace(bool arcade, bool red_ai, bool blue_ai);

    const RaceState& state() const { return state_; }
    // Puts a saved race in place: all a step reads and writes.
    void restore(const RaceState& state) { state_ = state; }
    const RaceSession& session() const { return state_.session; }
    const Racer& racer(int player) const { return player == 1 ? state_.red : state_.blue; }
    // The player's name, which the menu writes.
    std::string& name(int player) { return player == 1 ? state_.red.name : state_.blue.name; }
    bool arcade() const { return arcade_; }
    bool computer_drives(int player) const { return player == 1 ? red_ai_ : blue_ai_; }

    // Practice (flying start, no countdown, no lap count) or a race of `laps`.
    void set_mode(bool practice, int32_t laps);
    // Key L: the flying start on or off; the new state.
    bool toggle_flying_start();

    // What the step reads of the track, the mode and the car's size there.
    RaceConfig config(const Track& track, const TrackKey& key, const std::string& path, const CarBody& body) const;

    // Both cars onto the start (the clocks from the simulation clock), the
    // players' best-ever laps on this track loaded from the store, and the
    // cars moved back for a flying start.
    void reset_cars(const Track& track, const TrackKey& key, const CarBody& body);
    // The race-wide part of a (re)start at `now`; with `wipe_ghosts` both
    // players' ghosts and best laps on this track go too.
    void start(uint32_t now, bool wipe_ghosts);
    // GO: both clocks start now, and the laps record from here.
    void go();
    // Shift+G: the best-ever laps as the ghosts.
    void use_best_ever_ghosts();
    // The race ends now (Escape once a car has finished).
    void end_now(uint32_t now);

    // One frame of the race (race/race_frame.h), its events to `carry_out`.
    int advance(const RaceConfig& config, const FrameInput& input, uint32_t& step_accumulator_ms,
                const std::function<void(const RaceState&, Controls&, Controls&)>& players, const FrameHooks& hooks);
    // Finished cars fade; true when the race ended in this call.
    bool settle(uint32_t now) { return settle_race_frame(state_, now); }
    // What the out-of-time rule ended, for the results.
    void note(const RaceEvents& events);
    // At game over: a race between two named players is counted.
    // Empty, or why a counted race could not be kept ("disk full").
    std::string count_head_to_head(const LogSink& log);

    std::vector<ResultRow> results() const { return race_results(state_.session, state_.red, state_.blue, outcome_); }
    const RaceOutcome& outcome() const { return outcome_; }
    // Where the player's ghost is at the drawn moment; none when there is none.
    std::optional<CarPose> ghost(int player, double alpha) const;

  private:
    RaceState state_;
    bool arcade_, red_ai_, blue_ai_;
    // Each player's best-ever lap on this track, from the best-lap store.
    SavedGhost red_best_ever_, blue_best_ever_;
    RaceOutcome outcome_;     // cleared at every race start
    RaceEvents step_events_;  // the list the steps report into, reused
};
