// Whether a car is going round the wrong way: the lap-progress map (Part of
// the track's maps) falls under it for more than a second. A plain value in
// the racer's progress, moved on once per physics step.
#pragma once

#include <cstdint>

#include "track/track.h"

// Sustained backwards travel: this long, and this many progress steps (cells
// along the lap). The length rules out the stretch between the goal line and
// the start, where the map falls on the way out of every lap.
constexpr uint64_t kWrongWayMs = 1000;
constexpr int32_t kWrongWayFall = 60;
// Turned round: risen this far above the lowest point, for this long or by
// the whole fall's length (the stretch behind the start rises when driven
// backwards, and must not take the sign down).
constexpr int32_t kTurnedRoundRise = 8;
constexpr uint64_t kTurnedRoundMs = 400;

struct WrongWay {
    int32_t from = -1;  // progress where the car last went the right way; -1 not yet seen
    int32_t low = -1;   // the lowest progress since
    uint64_t falling_since_ms = 0;
    uint64_t rising_since_ms = 0;
    bool shown = false;
};

// Progress steps from b forward to a on a lap of `lap` steps, in
// (-lap / 2, lap / 2]: crossing the goal line is a step of one, not a lap.
int32_t lap_steps(int32_t a, int32_t b, int32_t lap);

// The car stands at (x, y) at simulation time `sim_ms`. Places without
// progress (off the map, the goal line itself) leave everything as it was.
void note_lap_direction(WrongWay& w, const Track& track, double x, double y, uint64_t sim_ms);
