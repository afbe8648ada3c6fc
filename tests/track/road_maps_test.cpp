/*
 * Checks the grid maps derived from a track's cells (distance to the road, clearance from walls,
 * lap progress) and the surface and driveability lookups, on hand-drawn and random grids. A
 * hand-drawn case fills a Track through grid(), sets the start and goal fields it needs, then runs
 * the builders. The road distance is built first, because whether a kerb is driveable depends on
 * it and the other maps depend on what is driveable. The random cases compare each builder with a
 * slow search written from the map's definition.
 */
#include "track/road_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "track/surface.h"
#include "track/track_loader.h"

namespace {

// Grid from rows; start and goal fields are set by the caller.
Track grid(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and all must be
    // equally long; otherwise row * width + column would pick the wrong cell. No map is built
    // here.
    Track t;
    t.height = int32_t(rows.size());
    t.width = int32_t(rows[0].size());
    for (const std::string& r : rows) t.cells.insert(t.cells.end(), r.begin(), r.end());
    return t;
}

uint8_t dist(const Track& t, int c, int r) {
    return t.road_distance[size_t(r) * t.width + c];
}
// -1 means the search did not reach the cell. Goal cells hold progress_max + 1 instead of a step
// count.
int32_t prog(const Track& t, int c, int r) {
    return t.progress[size_t(r) * t.width + c];
}

TEST(RoadDistance, RoundsAndClampsAtSquaredDistance20And21) {
    // One road cell at (0, 0). Squared distance 21 does not occur on the grid: after
    // 20 (rounds to 4) the next is 25 (5), so those two bracket the kerb rule.
    std::vector<std::string> rows(7, std::string(7, 'g'));
    rows[0][0] = '.';
    rows[2][4] = 'r';  // 16 + 4 = 20 -> 4.47 -> 4: a driveable kerb
    rows[5][0] = 'w';  // 25 -> 5: a wall
    Track t = grid(rows);
    build_road_distance(t);
    EXPECT_EQ(dist(t, 0, 0), 0);
    EXPECT_EQ(dist(t, 1, 0), 1);
    EXPECT_EQ(dist(t, 1, 1), 1);  // 1.41 -> 1
    EXPECT_EQ(dist(t, 2, 2), 3);  // 2.83 -> 3
    EXPECT_EQ(dist(t, 4, 2), 4);
    EXPECT_TRUE(is_driveable(t, 4, 2));
    EXPECT_EQ(dist(t, 5, 0), 5);
    EXPECT_EQ(dist(t, 0, 5), 5);
    EXPECT_FALSE(is_driveable(t, 0, 5));
    // (6, 6) is at squared distance 72, about 8.49 cells, yet the stored value stays at 5: a 5
    // means five or more.
    EXPECT_EQ(dist(t, 6, 6), 5);  // beyond the search radius
}

TEST(RoadDistance, KerbAtDistanceFiveIsAWallButStillRumbles) {
    // The kerb lies 6 cells from the only road cell, so its distance is capped at 5 and it stops
    // being driveable, while surface_at still reports a kerb's resistance and rumble.
    Track t = grid({".gggggw", "ggggggg"});
    build_road_distance(t);
    EXPECT_EQ(dist(t, 6, 0), 5);
    EXPECT_FALSE(is_driveable(t, 6, 0));
    Surface s = surface_at(t, 6.5, 0.5);
    EXPECT_EQ(s.resistance, SIM_RW_RESIST);
    EXPECT_FLOAT_EQ(s.rumble, 0.6f);
}

TEST(SurfaceAt, CellsAndOutside) {
    Track t = grid({".*!rwgbZ"});
    build_road_distance(t);
    struct Case {
        double x, y, resistance;
        float rumble;
    };
    // The last five cases probe the edges. x = -1.0 and 8.0 lie off the 8-column grid and y = 1.2
    // is row 1 of a one-row grid; all three rumble like grass. 1e300 fits no integer type, so it
    // has to be recognised as outside before any conversion to a column.
    const Case cases[] = {
        {0.5, 0.5, 0, 0},
        {1.5, 0.5, 0, 0},
        {2.5, 0.5, 0, 0},
        {3.5, 0.5, SIM_RW_RESIST, 0.6f},
        {4.5, 0.5, SIM_RW_RESIST, 0.6f},
        {5.5, 0.5, 0, 1.0f},
        {6.5, 0.5, 0, 0},
        {7.5, 0.5, 0, 0},
        {-0.3, 0.5, 0, 0},  // truncates into column 0
        {-1.0, 0.5, 0, 1.0f},
        {8.0, 0.5, 0, 1.0f},
        {0.5, 1.2, 0, 1.0f},
        {1e300, 0.5, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Surface s = surface_at(t, c.x, c.y);
        EXPECT_EQ(s.resistance, c.resistance);
        EXPECT_FLOAT_EQ(s.rumble, c.rumble);
    }
    EXPECT_TRUE(is_driveable(t, 0, 0));
    EXPECT_TRUE(is_driveable(t, 3, 0));
    EXPECT_FALSE(is_driveable(t, 5, 0));
    EXPECT_FALSE(is_driveable(t, 6, 0));
    EXPECT_FALSE(is_driveable(t, 7, 0));  // unknown byte
    EXPECT_FALSE(is_driveable(t, -1, 0));
    EXPECT_FALSE(is_driveable(t, 8, 0));
    EXPECT_FALSE(is_driveable(t, 0, 1));
}

TEST(Progress, GoalLineBlocksTheSearchSoTheLapRunsTheLongWay) {
    // A loop of road: start just left of the goal line, facing left.
    Track t = grid({
        "gggggggggg",
        "g........g",
        "g.gggggg.g",
        "g...*!...g",
        "gggggggggg",
    });
    t.start_col = 4;
    t.start_row = 3;
    t.goal_min_col = t.goal_max_col = 5;
    t.goal_min_row = t.goal_max_row = 3;
    build_road_distance(t);
    build_progress(t);
    EXPECT_EQ(prog(t, 4, 3), 0);
    EXPECT_EQ(prog(t, 3, 3), 1);
    // the cell right of the line, beside the start, is reached last
    EXPECT_EQ(prog(t, 6, 3), t.progress_max);
    // Goal cells are numbered one past the search's maximum, so the count runs on across the line:
    // (7, 3) is 11, (6, 3) is 12 and the line itself 13.
    EXPECT_EQ(prog(t, 5, 3), t.progress_max + 1);
    EXPECT_EQ(prog(t, 0, 0), -1);
    EXPECT_EQ(prog(t, 2, 2), -1);
    // 8-neighbour steps: (4,3) -> (3,3) -> (2,3) -> (1,2) -> (2,1)... to (6,3)
    EXPECT_EQ(t.progress_max, 12);
}

TEST(Progress, UnconnectedFarSideStaysUnreachedAndStartOutsideStops) {
    Track t = grid({"..*!..", "gggggg"});
    t.start_col = 2;
    t.goal_min_col = t.goal_max_col = 3;
    build_road_distance(t);
    build_progress(t);
    EXPECT_EQ(prog(t, 0, 0), 2);
    // The grass row offers no way round the line at column 3, so columns 4 and 5 stay unreached
    // and do not raise the maximum.
    EXPECT_EQ(prog(t, 4, 0), -1);
    EXPECT_EQ(t.progress_max, 2);
    EXPECT_EQ(prog(t, 3, 0), 3);

    // A rebuild on the same Track must wipe the earlier result. With the start off the grid
    // nothing is searched: the maximum falls from 2 to 0, and the goal cell goes from 3 to -1
    // rather than to maximum + 1.
    t.start_col = -1;
    build_progress(t);
    EXPECT_EQ(t.progress_max, 0);
    EXPECT_EQ(prog(t, 0, 0), -1);
    EXPECT_EQ(prog(t, 3, 0), -1);
}

// The maps straight from their definitions, for comparing the fast builds.
std::vector<uint8_t> road_distance_by_search(const Track& t) {
    std::vector<uint8_t> out(t.cells.size(), 0);
    for (int r = 0; r < t.height; ++r)
        for (int c = 0; c < t.width; ++c) {
            if (is_road(t.cells[size_t(r) * t.width + c])) continue;
            // 26 stands for no road within squared distance 25, which also covers a grid without
            // any road.
            int best = 26;
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x)
                    if (is_road(t.cells[size_t(y) * t.width + x]))
                        best = std::min(best, (x - c) * (x - c) + (y - r) * (y - r));
            // Adding 0.5 and truncating rounds to the nearest whole number: 8 gives 2.83 + 0.5 =
            // 3.33, so 3, and 20 gives 4.97, so 4.
            int d = best > 25 ? 5 : int(std::sqrt(double(best)) + 0.5);
            out[size_t(r) * t.width + c] = uint8_t(std::clamp(d, 1, 5));
        }
    return out;
}

// Needs the road distance built, since is_driveable decides what a wall is. Cells that are not
// driveable keep 0, so every driveable cell must get at least 1.
std::vector<uint8_t> wall_clearance_by_search(const Track& t) {
    std::vector<uint8_t> out(t.cells.size(), 0);
    for (int r = 0; r < t.height; ++r)
        for (int c = 0; c < t.width; ++c) {
            if (!is_driveable(t, c, r)) continue;
            long best = LONG_MAX;
            // The scan goes one cell beyond each edge, where nothing is driveable. So a wall is
            // found even on a grid that is all road, and best never stays at LONG_MAX.
            for (int y = -1; y <= t.height; ++y)
                for (int x = -1; x <= t.width; ++x)
                    if (!is_driveable(t, x, y)) best = std::min(best, long(x - c) * (x - c) + long(y - r) * (y - r));
            // A wall next door gives 1 - 1.5 = -0.5, so the result is 1; a wall 3 cells away gives
            // 1.5, floored to 1, so 2. The cap of 254 keeps 1 + 254 within a uint8_t.
            const double d = std::sqrt(double(best)) - 1.5;
            out[size_t(r) * t.width + c] = uint8_t(1 + (d <= 0 ? 0 : std::min(254.0, std::floor(d))));
        }
    return out;
}

// Breadth first over the 8-neighbours, with every bounds test spelled out.
std::vector<int32_t> progress_by_search(const Track& t, int32_t& max_out) {
    std::vector<int32_t> out(t.cells.size(), -1);
    max_out = 0;
    // The start must lie on the grid: its cell is written below without a bounds test.
    std::vector<std::pair<int, int>> queue{{t.start_col, t.start_row}};
    out[size_t(t.start_row) * t.width + t.start_col] = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        // Copied rather than referenced, because push_back in the loops below may move the queue's
        // storage.
        const auto [c, r] = queue[head];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = c + dx, y = r + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= t.width || y >= t.height) continue;
                const size_t i = size_t(y) * t.width + x;
                // Goal cells are skipped, never queued, which is what makes the line block the
                // search. The first visit is the shortest way, so a numbered cell is not
                // revisited.
                if (out[i] != -1 || t.cells[i] == '!' || !is_driveable(t, x, y)) continue;
                out[i] = out[size_t(r) * t.width + c] + 1;
                max_out = std::max(max_out, out[i]);
                queue.push_back({x, y});
            }
    }
    // This has to wait until the search is over, as only then is max_out final. It marks every
    // goal cell, including those no searched cell touches.
    for (size_t i = 0; i < out.size(); ++i)
        if (t.cells[i] == '!') out[i] = max_out + 1;
    return out;
}

TEST(RoadMaps, MatchTheirDefinitionsOnRandomGrids) {
    struct Case {
        int width, height, road_percent;
    } cases[] = {{1, 1, 100}, {1, 9, 30}, {13, 1, 20}, {17, 12, 5}, {23, 19, 40}, {30, 30, 90}, {41, 37, 75}};
    // The fixed seed and the plain modulo give the same grids on every platform; the standard's
    // distributions may differ between libraries.
    std::mt19937 rng(7);
    for (const Case& k : cases) {
        std::vector<std::string> rows(size_t(k.height), std::string(size_t(k.width), 'g'));
        for (std::string& row : rows)
            for (char& cell : row) {
                // With 40 percent road, roll 8 gives '!', 7 gives '.', 42 'r', 43 'w' and 44 'g'.
                // With 5 percent, rolls 0 to 4 never make a '!', so that grid has no goal line.
                const int roll = int(rng() % 100);
                cell = roll < k.road_percent ? (roll % 9 == 8 ? '!' : '.')
                       : roll % 3 == 0       ? 'r'
                       : roll % 3 == 1       ? 'w'
                                             : 'g';
            }
        Track t = grid(rows);
        // The search starts from the first plain road cell, which may lie on
        // the grid's edge: the steps off the edges and round the row ends are
        // the ones to get right.
        const auto first_road = std::find(t.cells.begin(), t.cells.end(), '.');
        // Only the start fields are set; no '*' is written into the cells. In a grid 17 wide,
        // index 20 is column 3, row 1.
        if (first_road != t.cells.end()) {
            const int32_t i = int32_t(first_road - t.cells.begin());
            t.start_col = i % t.width;
            t.start_row = i / t.width;
        }
        build_road_distance(t);
        EXPECT_EQ(t.road_distance, road_distance_by_search(t)) << k.width << "x" << k.height;
        build_wall_clearance(t);
        EXPECT_EQ(t.wall_clearance, wall_clearance_by_search(t)) << k.width << "x" << k.height;
        EXPECT_EQ(t.wall_clearance_max, *std::max_element(t.wall_clearance.begin(), t.wall_clearance.end()));
        // Without a plain road cell no start was set, so there is no progress to compare; the
        // other two maps have been checked by now.
        if (first_road == t.cells.end()) continue;
        build_progress(t);
        int32_t max_by_search = 0;
        EXPECT_EQ(t.progress, progress_by_search(t, max_by_search)) << k.width << "x" << k.height;
        EXPECT_EQ(t.progress_max, max_by_search);
    }
}

}  // namespace
