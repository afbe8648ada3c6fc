/*
 * Both clocks share one calculation and differ only in the start time they subtract, the lap's or
 * the race's.
 */
#include "race/lap_clock.h"

#include <cmath>
#include <limits>

namespace {

int32_t clock_since(const CarProgress& car, bool paused, uint64_t sim_clock_ms, double start_ms) {
    if (paused || car.awaiting_flying_start) return 0;
    // finish_ticks serves only as the flag here; the frozen time itself is finish_ms, measured on
    // the simulation clock.
    double now = car.finish_ticks != 0 ? car.finish_ms : static_cast<double>(sim_clock_ms);
    // A NaN fails the first comparison below and so ends at the minimum too.
    double ms = std::round(now - start_ms);
    // Clamped rather than converted blindly: out-of-range conversion is undefined.
    if (!(ms > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ms);
}

}  // namespace

int32_t lap_clock_ms(const CarProgress& car, bool paused, uint64_t sim_clock_ms) {
    return clock_since(car, paused, sim_clock_ms, car.lap_start_ms);
}

int32_t race_clock_ms(const CarProgress& car, bool paused, uint64_t sim_clock_ms) {
    return clock_since(car, paused, sim_clock_ms, car.race_start_ms);
}
