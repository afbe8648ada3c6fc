// A whole race: what a physics step reads and writes (both racers, the race
// session, the simulation clock), and what stays fixed while it runs.
// Saving the state is an assignment, and so is going back to it.
#pragma once

#include <cstdint>
#include <string>

#include "race/race_session.h"
#include "race/racer.h"
#include "sim/car_body.h"
#include "track/track.h"
#include "track/track_key.h"

struct RaceState {
    Racer red, blue;
    RaceSession session;
    uint64_t sim_clock_ms = 0;  // +10 per physics step; never reset
};

// Chosen with the track and the mode; a step only reads it.
struct RaceConfig {
    const Track* track = nullptr;  // required
    TrackKey track_key;            // slot 0 and no own name: nothing is stored (the oval, a trial)
    std::string track_path;        // names the ghost files ("tracks/3_forest.trk")
    bool arcade = false;           // cars collide; no recording, no records, no ghost files
    int32_t substeps = 10;         // per physics step, at least 1
    CarBody body;                  // the cars' size in cells on this track
};

// What one physics step is given besides the state: one Controls per car,
// the wall clock (banners, finish times) and whether the countdown holds the
// cars (no recording then).
struct StepInput {
    Controls red, blue;
    uint32_t wall_ticks = 0;
    bool countdown_running = false;
    // Off, the laps' samples are not recorded: a step run on a guess of the
    // other computer's input (a network race) is run again once the input
    // is known, and only that run's samples may become a ghost.
    bool keep_samples = true;
};
