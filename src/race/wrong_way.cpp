/*
 * Follows a car's place on the lap to tell when it has been going backwards. note_lap_direction
 * moves the low mark down with each fall, and starts afresh from the current place once the car
 * has risen clearly above it.
 */
#include "race/wrong_way.h"

#include <cmath>

int32_t lap_steps(int32_t a, int32_t b, int32_t lap) {
    if (lap <= 1) return a - b;
    // The shorter way round wins: on a lap of 100, from 98 to 2 is +4, and from 2 to 98 is 96,
    // over half, so -4.
    int32_t d = ((a - b) % lap + lap) % lap;
    return d > lap / 2 ? d - lap : d;
}

void note_lap_direction(WrongWay& w, const Track& track, double x, double y, uint64_t sim_ms) {
    if (!(x >= 0) || !(y >= 0) || x >= track.width || y >= track.height) return;
    const size_t i = static_cast<size_t>(std::floor(y)) * static_cast<size_t>(track.width) +
                     static_cast<size_t>(std::floor(x));
    if (i >= track.progress.size()) return;
    const int32_t p = track.progress[i];
    // The goal line's cells carry one past the last step; the lap wraps there.
    if (p < 0 || p > track.progress_max) return;
    const int32_t lap = track.progress_max + 1;
    if (w.from < 0) {
        w.from = w.low = p;
        return;
    }
    const int32_t d = lap_steps(p, w.low, lap);
    if (d < 0) {
        if (w.falling_since_ms == 0) w.falling_since_ms = sim_ms != 0 ? sim_ms : 1;
        w.low = p;
        w.rising_since_ms = 0;
        if (sim_ms - w.falling_since_ms >= kWrongWayMs && lap_steps(w.from, w.low, lap) >= kWrongWayFall)
            w.shown = true;
        return;
    }
    // A small rise leaves falling_since_ms running, so a wobble on the way back does not restart
    // the wait for the sign.
    if (d < kTurnedRoundRise) return;
    if (w.shown) {
        if (w.rising_since_ms == 0) w.rising_since_ms = sim_ms != 0 ? sim_ms : 1;
        if (sim_ms - w.rising_since_ms < kTurnedRoundMs && d < kWrongWayFall) return;
    }
    w = WrongWay{p, p, 0, 0, false};
}
