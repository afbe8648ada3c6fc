// What a physics step of the race reports instead of doing it: the lines to
// print, the lap to offer to the best-lap store (with the ghost to file), the
// sounds to request, the finish, and what the players' views must change.
// The step changes only the race state; whoever runs it carries the events
// out afterwards, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/car.h"
#include "track/track_key.h"

enum class RaceEventKind : uint8_t {
    wall_contact,       // the car hit a wall; `strength` is the knock
    car_contact,        // the two cars knocked into each other (arcade); both feel `strength`
    crossed_backwards,  // "P%d crossed goal line backwards"
    back_across,        // "P%d back across goal line (no lap counted)"
    flying_start,       // "P%d flying start: clock running"
    store_record,       // a new best lap for the best-lap store; `ghost` is filed when it answers a record
    beep,               // the lap beep at `beep_hz`
    lap_completed,      // "P%d lap %d: %u.%03u s%s"; the lap banner from `ticks`
    finish,             // "P%d finished the race"; the winner also starts the finish cues at `ticks`
    out_of_time,        // "P%d out of time — race over": ended 20 s after the winner
    trail_reset,        // the car's skid marks are dropped (its race is over)
};

struct RaceEvent {
    RaceEventKind kind = RaceEventKind::beep;
    int32_t player = 0;            // 1 red, 2 blue; 0 for car_contact (both)
    double strength = 0;           // wall_contact, car_contact
    float beep_hz = 0;             // beep
    int32_t laps = 0;              // lap_completed: the car's laps so far
    uint32_t lap_ms = 0;           // lap_completed, store_record
    bool new_best = false;         // lap_completed
    bool last_lap_begins = false;  // lap_completed: the race's final lap starts now
    bool winner = false;           // finish: the first car to finish
    uint32_t ticks = 0;            // lap_completed, finish: the wall-clock time
    // store_record: the player's name, the track, the ghost file name and
    // the lap's samples (empty when the lap handed no recording over).
    std::string name;
    TrackKey track;
    std::string ghost_file;
    std::vector<CarState> ghost;
    int32_t ghost_substeps = 1;
    // store_record, once carried out: the store's answer (0 not stored, 1
    // personal best, 2 track record), and for a record that could not be
    // kept, why ("disk full"; empty when it was kept).
    int32_t record = 0;
    std::string save_problem;
};

using RaceEvents = std::vector<RaceEvent>;
