#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "track/surface.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> shipped_tracks() {
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(std::string(DUSTLAP_SOURCE_DIR) + "/tracks"))
        if (e.path().extension() == ".trk") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ShippedTracks, OnePerSlot) {
    std::vector<std::string> paths = shipped_tracks();
    ASSERT_EQ(paths.size(), 9u);
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string name = fs::path(paths[i]).filename().string();
        EXPECT_EQ(name[0], char('1' + i)) << name;
        EXPECT_EQ(name[1], '_') << name;
    }
}

TEST(ShippedTracks, LoadWithStraightGoalAndFullProgressCoverage) {
    int large = 0;
    for (const std::string& path : shipped_tracks()) {
        SCOPED_TRACE(path);
        Track t;
        ASSERT_TRUE(load_track(path, t));
        if (std::min(t.width, t.height) > 320)
            ++large;
        else {
            EXPECT_GE(t.width, 100);
            EXPECT_GE(t.height, 60);
            EXPECT_LE(t.width, 300);
            EXPECT_LE(t.height, 200);
        }
        EXPECT_EQ(std::count(t.cells.begin(), t.cells.end(), '*'), 1);

        // one straight run of '!' across the road, with no way round its ends
        const bool vertical = t.goal_min_col == t.goal_max_col;
        ASSERT_TRUE(vertical || t.goal_min_row == t.goal_max_row);
        int run = 0;
        for (int r = t.goal_min_row; r <= t.goal_max_row; ++r)
            for (int c = t.goal_min_col; c <= t.goal_max_col; ++c) run += cell_at(t, c, r) == '!';
        EXPECT_EQ(run, (t.goal_max_row - t.goal_min_row) + (t.goal_max_col - t.goal_min_col) + 1);
        EXPECT_EQ(std::count(t.cells.begin(), t.cells.end(), '!'), run);
        EXPECT_GE(run, 8);
        if (vertical) {
            EXPECT_FALSE(is_driveable(t, t.goal_min_col, t.goal_min_row - 1));
            EXPECT_FALSE(is_driveable(t, t.goal_min_col, t.goal_max_row + 1));
        } else {
            EXPECT_FALSE(is_driveable(t, t.goal_min_col - 1, t.goal_min_row));
            EXPECT_FALSE(is_driveable(t, t.goal_max_col + 1, t.goal_min_row));
        }

        int unreached = 0;
        for (int r = 0; r < t.height; ++r)
            for (int c = 0; c < t.width; ++c)
                if (is_driveable(t, c, r) && t.progress[size_t(r) * t.width + c] < 0) ++unreached;
        EXPECT_EQ(unreached, 0);
        // the lap is counted the long way round: the search runs most of the lap
        EXPECT_GT(t.progress_max, std::max(t.width, t.height));
        // the grid's rim is never driveable, so a car cannot leave the map
        for (int c = 0; c < t.width; ++c) {
            EXPECT_FALSE(is_driveable(t, c, 0));
            EXPECT_FALSE(is_driveable(t, c, t.height - 1));
        }
    }
    EXPECT_EQ(large, 1);
}

}  // namespace
