// Plays a whole race without a window or a wall clock, through the same
// functions the frame uses: controls once per frame, 10 ms physics steps of
// per-car substeps (interleaved with car contact in arcade mode), the race
// rules and the out-of-time rule. Each race keeps its own wall clock, made up
// from its frames, so several can run side by side in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/log_sink.h"
#include "race/race_events.h"
#include "race/race_state.h"
#include "sim/car.h"
#include "track/track.h"

// Decides a car's controls once per frame; `self` is the car it drives.
using RaceDriver = std::function<Controls(const Car& self, const Car& other, const Track& track)>;

// The computer driver (drive_ai), the default for both cars.
RaceDriver computer_driver();

struct RaceSetup {
    int32_t laps = 3;        // at least 1
    bool arcade = true;      // cars bump into each other
    RaceDriver red, blue;    // empty: the computer drives
    uint64_t max_steps = 0;  // 0: a limit from the track size (see race_runner.cpp)
    uint32_t frame_ms = 10;  // wall-clock length of one frame, >= 1
    // The car box and the start places scale with the world scale, which the
    // game picks from the track size and the renderer's largest texture side.
    int32_t max_texture = 16384;
    int32_t world_scale = 0;    // 0: picked as the game does; else this scale
    double stuck_seconds = 15;  // a car that stays within stuck_radius cells this long is stuck
    double stuck_radius = 4;
    // Called after every physics step (for traces and tools); may be empty.
    std::function<void(uint64_t step, const Car& red, const Car& blue)> on_step;
    // Where the lines the race's events print in the game go ("P1 lap 1:
    // ..."), as they happen; by default nowhere.
    LogSink log;
    // The computer driver gets going again when stuck (sim/ai_recovery.h);
    // off, it is drive_ai alone.
    bool recovery = true;
    // The cars start behind the line, and their clocks run from it.
    bool flying_start = false;
    // Outside the arcade modes, named cars on a track that keeps records
    // offer their best laps as the game does: the events of every step go to
    // `events` (the caller carries them out, as store/race_effects.h does).
    std::string red_name, blue_name;
    TrackKey track_key;
    std::string track_path;  // names the ghost files
    std::function<void(RaceEvents&)> events;
};

struct CarRaceResult {
    int32_t laps = 0;              // laps completed
    std::vector<uint32_t> lap_ms;  // time of every completed lap, in order
    bool finished = false;         // crossed the line at the end of its race, or ran out of time
    bool out_of_time = false;      // finished by the 20 s rule after the winner
    double race_ms = 0;            // race time at the finish (simulation clock)
    int32_t place = 0;             // 1 or 2 in finishing order; 0 when not finished
    int32_t wall_hits = 0;         // substeps that ended at a wall
    int32_t takeovers = 0;         // times the computer driver's recovery took the controls
    int32_t wrong_way_steps = 0;   // steps with the wrong-way sign up in its view
    bool stuck = false;
};

struct RaceResult {
    CarRaceResult car[2];  // red, blue
    int32_t winner = 0;    // player number of the first finisher, 0 none
    uint64_t steps = 0;    // physics steps played
    bool both_finished = false;
};

// The step limit used when the setup gives none.
uint64_t default_step_limit(const Track& track, int32_t laps);

// One race played frame by frame: make it, call frame() until done(), then
// read result(). It borrows the track; it runs at its own world scale (the
// game's is not touched). Nothing is recorded or written in arcade mode;
// outside it only the setup's names and track make records, and only its
// `events` carries them out.
class RaceRun {
  public:
    RaceRun(const Track& track, const RaceSetup& setup);
    RaceRun(const RaceRun&) = delete;
    RaceRun& operator=(const RaceRun&) = delete;

    bool done() const;
    // One frame of frame_ms wall-clock milliseconds.
    void frame();
    RaceResult result() const;
    const RaceState& state() const { return state_; }

  private:
    struct Watch {  // when each car last left a small circle
        double x = 0, y = 0;
        uint64_t step = 0;
    };
    void after_substep(int k, bool hit_wall);
    void after_step();
    void carry_out(RaceEvents& events);

    const Track& track_;
    RaceSetup setup_;
    uint64_t max_steps_ = 0;
    RaceState state_;
    RaceConfig config_;
    uint32_t wall_ticks_ = 0;
    uint32_t accumulator_ = 0;
    RaceResult out_;
    Watch watch_[2];
    int32_t finishers_ = 0;
    RaceEvents events_;  // kept between frames, so its room is reused
};

// A whole race at once.
RaceResult run_race(const Track& track, const RaceSetup& setup);
