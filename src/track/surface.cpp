#include "track/surface.h"

Surface surface_at(const Track& track, double x, double y) {
    // Truncation toward zero: a position just left of the grid still reads
    // column 0. The range test comes first so that no huge or NaN position is
    // ever converted to an integer.
    if (!(x > -1.0 && x < track.width && y > -1.0 && y < track.height)) return {0.0, 1.0f};
    uint8_t c = cell_at(track, static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (is_road(c)) return {0.0, 0.0f};
    if (c == 'g') return {0.0, 1.0f};
    if (c == 'r' || c == 'w') return {SIM_RW_RESIST, 0.6f};
    return {0.0, 0.0f};
}
