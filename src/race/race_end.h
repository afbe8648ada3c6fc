// The end of a race: the game-over switch and the two rules the frame applies
// by the wall clock once per frame.
#pragma once

#include <cstdint>

#include "race/race_session.h"
#include "sim/car.h"

// Sets race_over and race_over_ticks unless the race is already over.
void end_race(RaceSession& race, uint32_t now_ticks);

// In a race with a winner, ends every car still racing 20 s after the first
// finish (finish time = the simulation clock) and prints its
// "out of time" line. Returns how many cars it ended.
int apply_out_of_time(const RaceSession& race, Car& red, Car& blue, uint64_t sim_clock_ms, uint32_t now_ticks);

// In a race that is not over yet, both cars finished more than 999 ms ago:
// the frame then calls end_race and fades the finish cues out.
bool race_over_due(const RaceSession& race, const Car& red, const Car& blue, uint32_t now_ticks);

// A finished car fades out over the second after its finish: its fade_alpha
// `ms_since_finish` after it (0 from 1000 ms on).
uint8_t car_fade_alpha(uint32_t ms_since_finish);
