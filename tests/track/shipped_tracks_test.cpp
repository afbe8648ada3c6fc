// The tracks the build made from the shipped course descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "test_env.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> shipped_tracks() {
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(test_env::game_dir() + "/tracks"))
        if (e.path().extension() == ".trk") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ShippedTracks, OnePerSlotEachFromACourse) {
    std::vector<std::string> paths = shipped_tracks();
    ASSERT_EQ(paths.size(), 9u);
    for (size_t i = 0; i < paths.size(); ++i) {
        fs::path p(paths[i]);
        std::string name = p.filename().string();
        EXPECT_EQ(name[0], char('1' + i)) << name;
        EXPECT_EQ(name[1], '_') << name;
        fs::path source = fs::path(DUSTLAP_SOURCE_DIR) / "tracks" / p.filename();
        source.replace_extension(".course");
        EXPECT_TRUE(fs::exists(source)) << source;
    }
}

TEST(ShippedTracks, AreBigEnoughForWorldScaleOneWithAStraightGoalAndFullCoverage) {
    for (const std::string& path : shipped_tracks()) {
        SCOPED_TRACE(path);
        Track t;
        ASSERT_TRUE(load_track(path, t));
        // a short side above 320 cells gives world scale 1; a long side of a few thousand at most
        EXPECT_GT(std::min(t.width, t.height), 320);
        EXPECT_LE(std::max(t.width, t.height), 3000);
        EXPECT_EQ(std::count(t.cells.begin(), t.cells.end(), '*'), 1);

        // one straight run of '!' across the road, with no way round its ends
        const bool vertical = t.goal_min_col == t.goal_max_col;
        ASSERT_TRUE(vertical || t.goal_min_row == t.goal_max_row);
        int run = 0;
        for (int r = t.goal_min_row; r <= t.goal_max_row; ++r)
            for (int c = t.goal_min_col; c <= t.goal_max_col; ++c) run += cell_at(t, c, r) == '!';
        EXPECT_EQ(run, (t.goal_max_row - t.goal_min_row) + (t.goal_max_col - t.goal_min_col) + 1);
        EXPECT_EQ(std::count(t.cells.begin(), t.cells.end(), '!'), run);
        // as wide as the road: 45 to 90 cells
        EXPECT_GE(run, 45);
        EXPECT_LE(run, 91);
        if (vertical) {
            EXPECT_FALSE(is_driveable(t, t.goal_min_col, t.goal_min_row - 1));
            EXPECT_FALSE(is_driveable(t, t.goal_min_col, t.goal_max_row + 1));
        } else {
            EXPECT_FALSE(is_driveable(t, t.goal_min_col - 1, t.goal_min_row));
            EXPECT_FALSE(is_driveable(t, t.goal_max_col + 1, t.goal_min_row));
        }
        EXPECT_TRUE(is_road(cell_at(t, t.start_col, t.start_row)));

        // room behind the start for the flying start: a run-up of road straight back from the start
        const double bx = -std::cos(t.start_angle), by = -std::sin(t.start_angle);
        for (int d = 0; d <= 120; d += 5)
            EXPECT_TRUE(is_road(
                cell_at(t, static_cast<int>(t.start_col + 0.5 + bx * d), static_cast<int>(t.start_row + 0.5 + by * d))))
                << d << " cells behind the start";

        int unreached = 0;
        for (int r = 0; r < t.height; ++r)
            for (int c = 0; c < t.width; ++c)
                if (is_driveable(t, c, r) && t.progress[size_t(r) * t.width + c] < 0) ++unreached;
        EXPECT_EQ(unreached, 0);
        // the lap is counted the long way round: the search runs far along the lap
        EXPECT_GT(t.progress_max, std::max(t.width, t.height));
        // the grid's rim is never driveable, so a car cannot leave the map
        for (int c = 0; c < t.width; ++c) {
            EXPECT_FALSE(is_driveable(t, c, 0));
            EXPECT_FALSE(is_driveable(t, c, t.height - 1));
        }
        for (int r = 0; r < t.height; ++r) {
            EXPECT_FALSE(is_driveable(t, 0, r));
            EXPECT_FALSE(is_driveable(t, t.width - 1, r));
        }
    }
}

}  // namespace
