// A point or direction on the grid, in cells, with the few operations the
// course checks and the editor share.
#pragma once

#include <cmath>

struct PlanePoint {
    double x = 0, y = 0;
};

inline PlanePoint sub(PlanePoint a, PlanePoint b) {
    return {a.x - b.x, a.y - b.y};
}

inline double len(PlanePoint a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// The direction of `a`; along +x when it has no length.
inline PlanePoint unit(PlanePoint a) {
    const double l = len(a);
    return l > 0 ? PlanePoint{a.x / l, a.y / l} : PlanePoint{1, 0};
}
