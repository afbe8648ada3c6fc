/*
 * Checks that a load through the preloader gives the same track as a plain load_track, and that a
 * failing preload stays silent until its own file is asked for. Each test calls preload_track
 * first and load_track_preloaded later, then compares the track field by field or the text caught
 * on stderr. The preloaded result is state kept between those calls, so their order is part of
 * what is tested.
 */
#include "track/track_preload.h"

#include <gtest/gtest.h>

#include <string>

#include "test_env.h"
#include "track/track_loader.h"

namespace {

std::string fixture_track(const std::string& name) {
    return test_env::fixture("tracks/" + name);
}

void expect_same_track(const Track& a, const Track& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.road_distance, b.road_distance);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(a.wall_clearance, b.wall_clearance);
    EXPECT_EQ(a.progress_max, b.progress_max);
    EXPECT_EQ(a.start_col, b.start_col);
    EXPECT_EQ(a.start_row, b.start_row);
    EXPECT_EQ(a.start_angle, b.start_angle);
    EXPECT_EQ(a.goal_min_col, b.goal_min_col);
    EXPECT_EQ(a.goal_min_row, b.goal_min_row);
    EXPECT_EQ(a.goal_max_col, b.goal_max_col);
    EXPECT_EQ(a.goal_max_row, b.goal_max_row);
}

TEST(TrackPreload, GivesWhatAPlainLoadGivesForThePreloadedAndForAnyOtherFile) {
    const std::string shipped = test_env::game_dir() + "/tracks/1_meadow_loop.trk";
    const std::string other = fixture_track("strip_8x4.trk");
    Track direct, direct_other;
    ASSERT_TRUE(load_track(shipped, direct));
    ASSERT_TRUE(load_track(other, direct_other));

    preload_track(shipped);
    Track t;
    // Asking for a different file while the shipped one is held shows that the path is compared;
    // otherwise the meadow track would come back here.
    ASSERT_TRUE(load_track_preloaded(other, t));  // not the preloaded one
    expect_same_track(t, direct_other);
    ASSERT_TRUE(load_track_preloaded(shipped, t));
    expect_same_track(t, direct);
    // taken once; a second load reads the file again
    Track again;
    ASSERT_TRUE(load_track_preloaded(shipped, again));
    expect_same_track(again, direct);
}

TEST(TrackPreload, ABrokenFileSpeaksOnlyWhenItsLoadIsAskedFor) {
    const std::string broken = fixture_track("missing_start.trk");
    // The 120 x 72 default track is a marker: the failed load below must leave it untouched.
    Track t = make_default_track();
    testing::internal::CaptureStderr();
    preload_track(broken);
    preload_track(fixture_track("strip_8x4.trk"));  // waits for the first one
    const std::string while_preloading = testing::internal::GetCapturedStderr();
    EXPECT_EQ(while_preloading, "");

    preload_track(broken);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_track_preloaded(broken, t));
    // The whole capture is compared, so a message printed twice would fail too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "load_track(" + broken + "): missing '*' or '!'\n");
    EXPECT_EQ(t.width, 120);  // unchanged
    EXPECT_EQ(t.cells.size(), 120u * 72u);
}

}  // namespace
