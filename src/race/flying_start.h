// Flying start: the cars are moved back from the start line so that they
// cross it at speed before their clocks run.
#pragma once

#include "sim/car.h"
#include "track/track.h"

// Moves both cars back against the start direction, in 0.1-cell tries, to
// 0.4 cells short of the first non-road cell behind either of them (kerbs do
// not count), at most about 200 cells. The caller then marks both cars as
// awaiting the flying start and resets their goal-line and previous states.
void place_for_flying_start(Car& red, Car& blue, const Track& track);
