/*
 * Turns a track's cell bytes into a new surface through a table of 256 colours. A whole factor k
 * picks the path: at 1 or more each cell becomes a k by k block, at 0 blocks of cells are averaged
 * into pixels. The caller owns the surface and must free it.
 */
#include "frontend/grid_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/world.h"

SDL_Surface* grid_thumbnail(const Track& track, int target_h) {
    const int gw = track.width, gh = track.height;
    if (gw < 1 || gh < 1 || track.cells.size() < static_cast<size_t>(gw) * static_cast<size_t>(gh)) return nullptr;
    const int target = std::max(1, target_h);
    SDL_Color palette[256];
    for (int c = 0; c < 256; ++c) palette[c] = raster_cell_color(static_cast<uint8_t>(c));

    // A card is never wider than eight times its height.
    const int max_w = 8 * target;
    // A 40 x 30 grid with target 100 gives min(3, 20) = 3, so 120 x 90 pixels; a grid over either
    // limit gives 0.
    const int k = std::min(target / gh, max_w / gw);
    if (k >= 1) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, gw * k, gh * k, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) return nullptr;
        for (int y = 0; y < s->h; ++y) {
            // Rows are stepped by pitch, which may be more than four bytes times the width.
            auto* p = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
            const uint8_t* row = &track.cells[static_cast<size_t>(y / k) * gw];
            for (int x = 0; x < s->w; ++x) {
                const SDL_Color c = palette[row[x / k]];
                p[x * 4] = c.r, p[x * 4 + 1] = c.g, p[x * 4 + 2] = c.b, p[x * 4 + 3] = 255;
            }
        }
        return s;
    }

    // Here f is below 1, so each pixel covers at least one cell: 2000 x 1250 at target 100 gives
    // 0.08, so 160 x 100.
    const double f = std::min(double(target) / gh, double(max_w) / gw);
    const int w2 = std::clamp(static_cast<int>(std::lround(gw * f)), 1, gw);
    const int h2 = std::clamp(static_cast<int>(std::lround(gh * f)), 1, gh);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w2, h2, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // Each pixel averages the whole cells whose top-left corner falls in it:
    // every cell counts once, and a thin wall or kerb line still tints the
    // pixels it runs through.
    for (int y = 0; y < h2; ++y) {
        // One row's end is the next row's start, so no cell is skipped or counted twice: with 1250
        // rows on 100, pixel row 0 takes 0 to 11 and row 1 takes 12 to 24. The 64-bit product
        // cannot overflow.
        const int r0 = static_cast<int>(int64_t{y} * gh / h2), r1 = static_cast<int>(int64_t{y + 1} * gh / h2);
        auto* p = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < w2; ++x) {
            const int c0 = static_cast<int>(int64_t{x} * gw / w2), c1 = static_cast<int>(int64_t{x + 1} * gw / w2);
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int r = r0; r < r1; ++r) {
                const uint8_t* row = &track.cells[static_cast<size_t>(r) * gw];
                for (int c = c0; c < c1; ++c) {
                    const SDL_Color col = palette[row[c]];
                    sum[0] += col.r, sum[1] += col.g, sum[2] += col.b, ++n;
                }
            }
            n = std::max<uint32_t>(n, 1);
            // Adding n / 2 rounds to the nearest value instead of down.
            for (int k = 0; k < 3; ++k) p[x * 4 + k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
            p[x * 4 + 3] = 255;
        }
    }
    return s;
}
