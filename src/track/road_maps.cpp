#include "track/road_maps.h"

#include <climits>
#include <cmath>
#include <vector>

#include "track/surface.h"

void build_road_distance(Track& track) {
    const int32_t w = track.width, h = track.height;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    track.road_distance.assign(n, 0);
    std::vector<int32_t> best(n, INT32_MAX);
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            if (!is_road(track.cells[static_cast<size_t>(r) * w + c])) continue;
            for (int32_t dy = -5; dy <= 5; ++dy) {
                int32_t y = r + dy;
                if (y < 0 || y >= h) continue;
                for (int32_t dx = -5; dx <= 5; ++dx) {
                    int32_t x = c + dx;
                    int32_t d2 = dx * dx + dy * dy;
                    if (x < 0 || x >= w || d2 > 25) continue;
                    size_t i = static_cast<size_t>(y) * w + x;
                    if (!is_road(track.cells[i]) && d2 < best[i]) best[i] = d2;
                }
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (is_road(track.cells[i])) continue;
        if (best[i] == INT32_MAX) {
            track.road_distance[i] = 5;
            continue;
        }
        int d = static_cast<int>(std::sqrt(static_cast<double>(best[i])) + 0.5);
        track.road_distance[i] = static_cast<uint8_t>(d > 5 ? 5 : (d < 1 ? 1 : d));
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
