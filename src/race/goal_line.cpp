/*
 * Detects a crossing by two sign tests: the car's previous and current positions must lie on
 * opposite sides of the goal line, and the line's two ends on opposite sides of the car's path.
 */
#include "race/goal_line.h"

int goal_test(CarProgress& progress, const CarState& state, const Track& track) {
    const double x = state.x, y = state.y;
    if (!progress.goal_prev_valid) {
        progress.goal_prev_x = x;
        progress.goal_prev_y = y;
        progress.goal_prev_valid = 1;
        return kGoalNone;
    }
    const double px = progress.goal_prev_x, py = progress.goal_prev_y;
    progress.goal_prev_x = x;
    progress.goal_prev_y = y;

    const double F = track.goal_min_col + 0.5, D = track.goal_min_row + 0.5;
    const double E = track.goal_max_col + 0.5, G = track.goal_max_row + 0.5;
    // A point exactly on the line gives 0 and so falls on the false side: a car that stops there
    // and then drives on over it changes side once, not twice.
    auto side = [&](double qx, double qy) { return (qy - D) * (E - F) - (qx - F) * (G - D) < 0; };

    const bool now_side = side(x, y);
    if (now_side == side(px, py)) return kGoalNone;
    // Both ends of the segment on the same side of the movement: it passed
    // beside the line, not through it.
    const double t1 = (D - py) * (x - px) - (F - px) * (y - py);
    const double t2 = (G - py) * (x - px) - (E - px) * (y - py);
    if ((t1 < 0) == (t2 < 0)) return kGoalNone;
    return now_side == side(track.start_col + 0.5, track.start_row + 0.5) ? kGoalForward : kGoalBackward;
}
