#include "track/road_maps.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "track/surface.h"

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
    for (int32_t r = 0; r < h; ++r) {
        const int32_t y0 = std::max(0, r - 5), y1 = std::min(h - 1, r + 5);
        for (int32_t c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            if (along[i] == 0) continue;
            int32_t best = INT32_MAX;
            for (int32_t y = y0; y <= y1; ++y) {
                const int32_t dx = along[static_cast<size_t>(y) * w + c], dy = y - r;
                const int32_t d2 = dx * dx + dy * dy;
                if (dx < kNone && d2 <= 25 && d2 < best) best = d2;
            }
            if (best == INT32_MAX) {
                track.road_distance[i] = 5;
                continue;
            }
            int d = static_cast<int>(std::sqrt(static_cast<double>(best)) + 0.5);
            track.road_distance[i] = static_cast<uint8_t>(d > 5 ? 5 : (d < 1 ? 1 : d));
        }
    }
}

void build_progress(Track& track) {
    const int32_t w = track.width, h = track.height;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    track.progress.assign(n, -1);
    track.progress_max = 0;
    if (track.start_col < 0 || track.start_row < 0 || track.start_col >= w || track.start_row >= h) return;
    // Every cell joins the queue at most once, so a flat array is the queue.
    std::vector<int32_t> queue;
    queue.reserve(n);
    size_t start = static_cast<size_t>(track.start_row) * w + track.start_col;
    track.progress[start] = 0;
    queue.push_back(static_cast<int32_t>(start));
    static const int32_t kStep[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (size_t head = 0; head < queue.size(); ++head) {
        int32_t i = queue[head];
        int32_t c = i % w, r = i / w;
        int32_t p = track.progress[i];
        for (const auto& s : kStep) {
            int32_t x = c + s[0], y = r + s[1];
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            size_t j = static_cast<size_t>(y) * w + x;
            if (track.progress[j] != -1 || track.cells[j] == '!' || !is_driveable(track, x, y)) continue;
            track.progress[j] = p + 1;
            queue.push_back(static_cast<int32_t>(j));
            if (p >= track.progress_max) track.progress_max = p + 1;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (track.cells[i] == '!') track.progress[i] = track.progress_max + 1;
}

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher):
// out[q] = min over p of (q - p)^2 + f[p]. Costs are whole numbers far below
// 2^53, so the distances come out exact.
void distance_1d(const std::vector<double>& f, std::vector<double>& out, std::vector<int32_t>& v,
                 std::vector<double>& z) {
    const int32_t n = static_cast<int32_t>(f.size());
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
    // The grid with a ring of walls around it stands for "outside the grid".
    const int32_t W = w + 2, H = h + 2;
    // Down each column, the distance to the nearest wall cell, in two sweeps
    // over the rows (the ring bounds it); its square is exactly what the
    // general transform gives for a grid of walls and open ground.
    std::vector<int32_t> down(static_cast<size_t>(W) * H, 0);
    for (int32_t r = 1; r + 1 < H; ++r)
        for (int32_t c = 1; c + 1 < W; ++c)
            if (is_driveable(track, c - 1, r - 1))
                down[static_cast<size_t>(r) * W + c] = down[static_cast<size_t>(r - 1) * W + c] + 1;
    for (int32_t r = H - 2; r >= 1; --r)
        for (int32_t c = 1; c + 1 < W; ++c) {
            int32_t& d = down[static_cast<size_t>(r) * W + c];
            d = std::min(d, down[static_cast<size_t>(r + 1) * W + c] + 1);
        }
    std::vector<double> grid(down.size());
    for (size_t i = 0; i < down.size(); ++i) grid[i] = double(down[i]) * down[i];
    down = std::vector<int32_t>();

    std::vector<int32_t> v(static_cast<size_t>(std::max(W, H)));
    std::vector<double> z(v.size() + 1), f, out;
    f.resize(W);
    out.resize(W);
    for (int32_t r = 0; r < H; ++r) {
        for (int32_t c = 0; c < W; ++c) f[c] = grid[static_cast<size_t>(r) * W + c];
        distance_1d(f, out, v, z);
        for (int32_t c = 0; c < W; ++c) grid[static_cast<size_t>(r) * W + c] = out[c];
    }

    // d is the distance between the centres of the cell and of the nearest
    // wall cell; two points of the two cells lie at least d - sqrt(2) apart.
    // Taking off 1.5 keeps a margin for the rounding of ray sample positions.
    track.wall_clearance.assign(static_cast<size_t>(w) * h, 0);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            if (!is_driveable(track, c, r)) continue;
            const double d = std::sqrt(grid[static_cast<size_t>(r + 1) * W + c + 1]) - 1.5;
            const uint8_t q = static_cast<uint8_t>(1 + (d <= 0 ? 0 : std::min(254.0, std::floor(d))));
            track.wall_clearance[static_cast<size_t>(r) * w + c] = q;
            track.wall_clearance_max = std::max(track.wall_clearance_max, q);
        }
}

void build_road_maps(Track& track) {
    build_road_distance(track);
    std::thread progress([&track] { build_progress(track); });
    build_wall_clearance(track);
    progress.join();
}
