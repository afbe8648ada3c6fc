// Hashed lattice noise shared by the painters of the asset tool: the same
// inputs give the same values on every machine, so pictures are repeatable.
#pragma once

#include <cmath>
#include <cstdint>

namespace noise {

inline uint32_t hash2(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A value in -1..1 for each lattice point.
inline double grain(int32_t x, int32_t y, uint32_t seed) {
    return (hash2(x, y, seed) & 0xffff) / 32767.5 - 1.0;
}

// Smooth value noise in -1..1 with features of about `size` units.
inline double value(double x, double y, double size, uint32_t seed) {
    const double fx = x / size, fy = y / size;
    const int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = grain(ix, iy, seed), b = grain(ix + 1, iy, seed);
    const double c = grain(ix, iy + 1, seed), d = grain(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

}  // namespace noise
