/*
 * Backs both cars away from the start line by one shared distance, which keeps their places
 * relative to each other, then arms their lap state. The placing must come first: the previous
 * state and goal position are copied from the moved car, so neither still holds the old spot.
 */
#include "race/flying_start.h"

#include <cmath>

#include "track/surface.h"

namespace {

bool on_road(const Track& track, double x, double y) {
    // Truncation would put -0.5 into column 0; anything left of or above the
    // grid is outside.
    if (!(x >= 0) || !(y >= 0) || x >= track.width || y >= track.height) return false;
    return is_road(cell_at(track, static_cast<int32_t>(x), static_cast<int32_t>(y)));
}

}  // namespace

void place_for_flying_start(Car& red, Car& blue, const Track& track) {
    const double bx = -std::cos(track.start_angle), by = -std::sin(track.start_angle);
    double f = 0;
    for (;;) {
        double g = f + 0.1;
        if (!on_road(track, red.state.x + g * bx, red.state.y + g * by) ||
            !on_road(track, blue.state.x + g * bx, blue.state.y + g * by))
            break;
        f = g;
        if (g >= 200) break;
    }
    // f is the last try with both cars on road. If the try at 3.0 fails, f is 2.9 and both move
    // 2.5; with f at 0.4 or less they stay put.
    double d = f - 0.4;
    if (!(d > 0)) return;
    for (Car* car : {&red, &blue}) {
        car->state.x += d * bx;
        car->state.y += d * by;
    }
}

void arm_flying_start(Racer& red, Racer& blue, const Track& track) {
    place_for_flying_start(red.car, blue.car, track);
    for (Racer* r : {&red, &blue}) {
        r->car.prev_state = r->car.state;
        r->progress.goal_prev_x = r->car.state.x;
        r->progress.goal_prev_y = r->car.state.y;
        r->progress.goal_prev_valid = 1;
        r->progress.awaiting_flying_start = 1;
    }
}
