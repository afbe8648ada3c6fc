// The end of a race: the game-over switch and the rules the frame applies by
// the wall clock once per frame, the same for the game and the headless
// runner.
#pragma once

#include <cstdint>

#include "race/race_events.h"
#include "race/race_session.h"
#include "race/race_state.h"

// Sets race_over and race_over_ticks unless the race is already over.
void end_race(RaceSession& race, uint32_t now_ticks);

// In a race with a winner, ends every car still racing 20 s after the first
// finish (finish time = the simulation clock); for each it appends an
// out_of_time and a trail_reset event. Returns how many cars it ended.
int apply_out_of_time(RaceState& state, uint32_t now_ticks, RaceEvents& events);

// In a race that is not over yet, both cars finished more than 999 ms ago.
bool race_over_due(const RaceState& state, uint32_t now_ticks);

// A finished car fades out over the second after its finish: its fade_alpha
// `ms_since_finish` after it (0 from 999 ms on).
uint8_t car_fade_alpha(uint32_t ms_since_finish);

// After a frame's steps: the finished cars fade, and when the race is due to
// be over it ends now. True when it ended in this call (the game then fades
// the finish cues out and plays the game-over music).
bool settle_race_frame(RaceState& state, uint32_t now_ticks);
