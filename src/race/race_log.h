// The line the game prints for a race event, as people and scripts read it
// while the game runs ("P1 lap 2: 31.250 s  (best)"). Saying it is the
// caller's: the race itself prints nothing.
#pragma once

#include <string>

#include "race/race_events.h"

// The line with its newline; empty for events that print nothing (sounds,
// the store's records, trail resets).
std::string race_event_line(const RaceEvent& event);
