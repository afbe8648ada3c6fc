// One car in a race: the driving model's car and what the race keeps of it
// (laps, clocks, the finish, the goal-line memory, the lap's recording and
// the ghost), with the computer driver's memory of it. Plain values: a race
// is saved and restored by assigning its racers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ai_recovery.h"
#include "sim/car.h"
#include "race/wrong_way.h"
#include "sim/car_body.h"
#include "track/track.h"

struct CarProgress {
    int32_t laps = 0;           // completed in this race
    uint32_t last_lap_ms = 0;   // the last completed lap
    uint32_t best_lap_ms = 0;   // on this track since it was chosen; 0 none yet
    uint32_t finish_ticks = 0;  // wall clock when this car's race ended; 0 while racing
    double finish_ms = 0;       // simulation clock then
    // 255 while racing; falls to 0 over the second after the finish. Drawing
    // fades the car with it, and a car faded out is driven no more.
    uint8_t fade_alpha = 255;
    // The position at the previous goal-line test, when valid.
    double goal_prev_x = 0, goal_prev_y = 0;
    uint8_t goal_prev_valid = 0;
    double lap_start_ms = 0;            // simulation clock at which the current lap began
    double race_start_ms = 0;           // simulation clock at which this car's race clock started
    uint8_t crossed_backwards = 0;      // over the goal line the wrong way, not yet back
    uint8_t awaiting_flying_start = 0;  // the clock starts at the next forward crossing
    std::vector<CarState> recording;    // the lap in progress, one sample per substep
    std::vector<CarState> ghost;        // the best lap, played back beside the car
    int32_t ghost_substeps = 1;         // substeps per step the ghost was recorded with
    uint32_t ghost_lap_ms = 0;          // its lap time; 0 when it came from disk or was cleared
    WrongWay wrong_way;                 // going round against the lap, for the view's sign
};

struct Racer {
    int32_t player = 0;  // 1 red, 2 blue
    std::string name;    // the player's name; empty: no records and no ghost files
    Car car;
    CarProgress progress;
    AiRecovery ai;  // the computer driver's memory of this car, when it drives it
};

// Everything a new race clears: the car on the start (side -1 red, +1 blue),
// laps, finish, the goal-line memory at the start and the recording. Best lap,
// ghost and name stay; the lap and race clocks are the caller's.
void reset_racer(Racer& racer, const Track& track, int side, const CarBody& body);
