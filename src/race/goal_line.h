// The goal line: which way a car crossed it since the last test.
#pragma once

#include "race/racer.h"
#include "track/track.h"

enum GoalCrossing : int { kGoalNone = 0, kGoalForward = 1, kGoalBackward = 2 };

// Compares the car's position with the one stored at the previous test
// (`goal_prev_*`) against the segment between the centres of the goal box's
// corner cells; stores the current position for the next test. The first test
// after the stored position was invalidated only stores it.
int goal_test(CarProgress& progress, const CarState& state, const Track& track);
