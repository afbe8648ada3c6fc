// Flying start: the cars are moved back from the start line so that they
// cross it at speed before their clocks run.
#pragma once

#include "race/racer.h"
#include "sim/car.h"
#include "track/track.h"

// Moves both cars back against the start direction, in 0.1-cell tries, to
// 0.4 cells short of the first non-road cell behind either of them (kerbs do
// not count), at most about 200 cells.
void place_for_flying_start(Car& red, Car& blue, const Track& track);
// Places both cars so and marks them as awaiting the flying start, their
// previous states and goal-line positions taken from where they now stand.
void arm_flying_start(Racer& red, Racer& blue, const Track& track);
