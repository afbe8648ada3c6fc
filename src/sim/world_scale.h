// The world scale: screen pixels per track cell at zoom level 0. Drawing sets
// it from the track and the renderer; the car's box and the start grid are
// measured in pixels at this scale, so the simulation takes it as a parameter.
#pragma once

#include <algorithm>
#include <cstdint>

// Pixels per cell at zoom 0 for a track of width x height cells whose whole
// picture must fit a texture of at most max_texture_w x max_texture_h pixels
// (4096 when unknown). Small tracks get 17, large ones 1, never less.
inline int32_t world_scale_for_size(int32_t max_texture_w, int32_t max_texture_h, int32_t width, int32_t height) {
    if (max_texture_w <= 0) max_texture_w = 4096;
    if (max_texture_h <= 0) max_texture_h = 4096;
    const int32_t a = std::max(1, max_texture_w / std::max(1, width));
    const int32_t b = std::max(1, max_texture_h / std::max(1, height));
    const int32_t cap = std::min(width, height) <= 320 ? 18 : 2;
    return std::max(1, std::min({a, b, cap}) - 1);
}
