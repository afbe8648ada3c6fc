#include "track/road_maps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "track/surface.h"

namespace {

// is_driveable for one row whose road distances are known, with neither its
// bounds tests nor its branches, so the loop runs as vector code. The same
// rule: road, or a kerb no further than 4 from the road.
void driveable_row(const Track& track, int32_t row, uint8_t* __restrict out) {
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(track.width);
    const uint8_t* __restrict cells = &track.cells[at];
    const uint8_t* __restrict dist = &track.road_distance[at];
    for (int32_t c = 0; c < track.width; ++c) {
        const uint8_t ch = cells[c];
        const bool road = (ch == '.') | (ch == '*') | (ch == '!');
        const bool kerb = (ch == 'r') | (ch == 'w');
        out[c] = road | (kerb & (dist[c] <= 4));
    }
}

}  // namespace

void build_road_distance(Track& track) {
    const int32_t w = track.width, h = track.height;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    track.road_distance.assign(n, 0);
    if (w <= 0 || h <= 0) return;
    // Two passes in place of a disc around every road cell: first each cell's
    // distance along its row to the nearest road cell (6: none within 5), then
    // the smallest squared distance over the rows up to 5 above and below.
    constexpr uint8_t kNone = 6;
    std::vector<uint8_t> along(n, kNone);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* cells = &track.cells[static_cast<size_t>(r) * w];
        uint8_t* row = &along[static_cast<size_t>(r) * w];
        uint8_t d = kNone;
        for (int32_t c = 0; c < w; ++c) {
            d = is_road(cells[c]) ? 0 : static_cast<uint8_t>(d < kNone ? d + 1 : kNone);
            row[c] = d;
        }
        d = kNone;
        for (int32_t c = w - 1; c >= 0; --c) {
            d = row[c] == 0 ? 0 : static_cast<uint8_t>(d < kNone ? d + 1 : kNone);
            if (d < row[c]) row[c] = d;
        }
    }
    // The squares in place of the distances, 100 for "none": every sum below
    // stays under 256, and the column pass is byte-wide adds and minimums
    // across a whole row at a time, which the compiler turns into vector code
    // (see the build's options for this file).
    constexpr uint8_t kFar = 100;
    for (uint8_t& a : along) a = a < kNone ? static_cast<uint8_t>(a * a) : kFar;
    // The distance class of each squared distance up to 25; beyond, 5.
    uint8_t cls[26];
    for (int d2 = 0; d2 <= 25; ++d2) {
        const int d = static_cast<int>(std::lround(std::sqrt(static_cast<double>(d2))));
        cls[d2] = static_cast<uint8_t>(d > 5 ? 5 : (d < 1 ? 1 : d));
    }
    std::vector<uint8_t> best(static_cast<size_t>(w));
    for (int32_t r = 0; r < h; ++r) {
        std::fill(best.begin(), best.end(), uint8_t{255});
        const int32_t y0 = std::max(0, r - 5), y1 = std::min(h - 1, r + 5);
        for (int32_t y = y0; y <= y1; ++y) {
            const uint8_t dy2 = static_cast<uint8_t>((y - r) * (y - r));
            const uint8_t* __restrict sq = &along[static_cast<size_t>(y) * w];
            uint8_t* __restrict b = best.data();
            for (int32_t c = 0; c < w; ++c) b[c] = std::min(b[c], static_cast<uint8_t>(sq[c] + dy2));
        }
        const uint8_t* own = &along[static_cast<size_t>(r) * w];
        uint8_t* out = &track.road_distance[static_cast<size_t>(r) * w];
        for (int32_t c = 0; c < w; ++c) out[c] = own[c] == 0 ? 0 : best[c] <= 25 ? cls[best[c]] : 5;
    }
}

void build_progress(Track& track) {
    const int32_t w = track.width, h = track.height;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    track.progress.assign(n, -1);
    track.progress_max = 0;
    if (track.start_col < 0 || track.start_row < 0 || track.start_col >= w || track.start_row >= h) return;
    // The cells a step may enter, in a grid with a row of closed cells above
    // and below and one closed column after each row, which is also the
    // column before the next row: every cell has its eight neighbours in the
    // grid, so the search needs no bounds tests. Entering a cell closes it.
    const size_t stride = static_cast<size_t>(w) + 1;
    std::vector<uint8_t> open(stride * (static_cast<size_t>(h) + 2) + 2, 0);
    auto open_index = [stride](size_t c, size_t r) { return 1 + (r + 1) * stride + c; };
    size_t open_cells = 0;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = &open[open_index(0, static_cast<size_t>(r))];
        driveable_row(track, r, row);
        const uint8_t* cells = &track.cells[static_cast<size_t>(r) * w];
        for (int32_t c = 0; c < w; ++c) {
            row[c] &= cells[c] != '!';
            open_cells += row[c];
        }
    }
    // Breadth first, one lap-progress step at a time. Each neighbour is
    // written at the end of the queue and kept only when it was open, which
    // spares a hard-to-predict branch per neighbour; the queue holds both the
    // cell's place in `open` and in the track's grid.
    const size_t start_cell = static_cast<size_t>(track.start_row) * w + track.start_col;
    const size_t start_open = open_index(static_cast<size_t>(track.start_col), static_cast<size_t>(track.start_row));
    std::vector<int32_t> in_open(open_cells + 10), in_grid(open_cells + 10);
    in_open[0] = static_cast<int32_t>(start_open);
    in_grid[0] = static_cast<int32_t>(start_cell);
    open[start_open] = 0;
    const int32_t s = static_cast<int32_t>(stride), g = w;
    const int32_t step_open[8] = {1, -1, s, -s, s + 1, -s + 1, s - 1, -s - 1};
    const int32_t step_grid[8] = {1, -1, g, -g, g + 1, -g + 1, g - 1, -g - 1};
    size_t head = 0, tail = 1;
    int32_t level = 0;
    for (; head < tail; ++level) {
        for (const size_t end = tail; head < end; ++head) {
            const int32_t at_open = in_open[head], at_grid = in_grid[head];
            track.progress[static_cast<size_t>(at_grid)] = level;
            for (int k = 0; k < 8; ++k) {
                const int32_t j = at_open + step_open[k];
                in_open[tail] = j;
                in_grid[tail] = at_grid + step_grid[k];
                tail += open[static_cast<size_t>(j)];
                open[static_cast<size_t>(j)] = 0;
            }
        }
    }
    track.progress_max = level - 1;
    const int32_t goal = track.progress_max + 1;
    for (size_t i = 0; i < n; ++i) track.progress[i] = track.cells[i] == '!' ? goal : track.progress[i];
}

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher):
// out[q] = min over p of (q - p)^2 + f[p], for q and p in 0..n-1. Costs are
// whole numbers far below 2^53, so the distances come out exact. v and z
// are scratch room for n and n + 1 values.
void distance_1d(const double* f, int32_t n, double* out, int32_t* v, double* z) {
    const double inf = std::numeric_limits<double>::infinity();
    int32_t k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    // s > z[0] = -inf always holds, so the inner loop stops at k = 0.
    auto meet = [&](int32_t q, int32_t p) {
        return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
    };
    for (int32_t q = 1; q < n; ++q) {
        double s = meet(q, v[k]);
        while (s <= z[k]) s = meet(q, v[--k]);
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    k = 0;
    for (int32_t q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double d = q - v[k];
        out[q] = d * d + f[v[k]];
    }
}

}  // namespace

void build_wall_clearance(Track& track) {
    const int32_t w = track.width, h = track.height;
    track.wall_clearance.clear();
    track.wall_clearance_max = 0;
    if (w <= 0 || h <= 0) return;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> open(n);
    for (int32_t r = 0; r < h; ++r) driveable_row(track, r, &open[static_cast<size_t>(r) * w]);

    // Outside the grid counts as walls. Down each column, the distance to
    // the nearest wall cell, in two sweeps over the rows; its square is
    // exactly what the general transform gives for a grid of walls and open
    // ground. A row at a time, so the sweeps run across whole rows. Two bytes
    // a cell: a column distance beyond 65535 would stand for more than the
    // 254 cells the clearance counts to, and is kept at 65535.
    std::vector<uint16_t> down(n);
    constexpr int32_t kDownMax = 65535;
    for (int32_t c = 0; c < w; ++c) down[static_cast<size_t>(c)] = open[static_cast<size_t>(c)];
    for (int32_t r = 1; r < h; ++r) {
        const uint8_t* __restrict o = &open[static_cast<size_t>(r) * w];
        uint16_t* __restrict d = &down[static_cast<size_t>(r) * w];
        const uint16_t* __restrict above = d - w;
        for (int32_t c = 0; c < w; ++c) d[c] = static_cast<uint16_t>(o[c] ? std::min(above[c] + 1, kDownMax) : 0);
    }
    {
        uint16_t* last = &down[static_cast<size_t>(h - 1) * w];
        for (int32_t c = 0; c < w; ++c) last[c] = std::min<uint16_t>(last[c], 1);
    }
    for (int32_t r = h - 2; r >= 0; --r) {
        uint16_t* __restrict d = &down[static_cast<size_t>(r) * w];
        const uint16_t* __restrict below = d + w;
        for (int32_t c = 0; c < w; ++c) d[c] = static_cast<uint16_t>(std::min<int32_t>(d[c], below[c] + 1));
    }

    // Along each row only the open stretches matter: for a cell between the
    // walls at a and b, a wall cell beyond them is further off than they
    // are, so the transform of a..b alone gives the cell's distance exactly.
    // d is the distance between the centres of the cell and of the nearest
    // wall cell; two points of the two cells lie at least d - sqrt(2) apart.
    // Taking off 1.5 keeps a margin for the rounding of ray sample positions.
    track.wall_clearance.assign(n, 0);
    std::vector<double> f(static_cast<size_t>(w) + 2), out(f.size()), z(f.size() + 1);
    std::vector<int32_t> v(f.size());
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* o = &open[static_cast<size_t>(r) * w];
        const uint16_t* d = &down[static_cast<size_t>(r) * w];
        uint8_t* clear = &track.wall_clearance[static_cast<size_t>(r) * w];
        for (int32_t c = 0; c < w;) {
            if (!o[c]) {
                ++c;
                continue;
            }
            // The stretch c..e-1, with the walls (or the grid's edges) at c - 1 and e.
            int32_t e = c;
            while (e < w && o[e]) ++e;
            const int32_t len = e - c + 2;
            f[0] = f[static_cast<size_t>(len) - 1] = 0;
            for (int32_t i = c; i < e; ++i) f[static_cast<size_t>(i - c) + 1] = double(d[i]) * d[i];
            distance_1d(f.data(), len, out.data(), v.data(), z.data());
            for (int32_t i = c; i < e; ++i) {
                const double dist = std::sqrt(out[static_cast<size_t>(i - c) + 1]) - 1.5;
                const uint8_t q = static_cast<uint8_t>(1 + (dist <= 0 ? 0 : std::min(254.0, std::floor(dist))));
                clear[i] = q;
                track.wall_clearance_max = std::max(track.wall_clearance_max, q);
            }
            c = e;
        }
    }
}

void build_road_maps(Track& track) {
    build_road_distance(track);
    std::thread progress([&track] { build_progress(track); });
    build_wall_clearance(track);
    progress.join();
}
