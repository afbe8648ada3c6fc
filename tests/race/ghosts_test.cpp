#include "race/ghosts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GhostFileName, FollowsTheNamingRule) {
    struct Case {
        const char* name;
        const char* track;
        const char* file;
    } cases[] = {
        {"Vuz Ozo", "tracks/3_forest.trk", "Vuz_Ozo.forest.trace"},
        {"Rasmo", "tracks/12_x.trk", "Rasmo.x.trace"},
        {"Rasmo", "tracks/12.trk", "Rasmo.12.trace"},
        {"Rasmo", "tracks/a_1.trk", "Rasmo.a_1.trace"},
        {"Rasmo", "tracks/7_.trk", "Rasmo._.trace"},
        {"Rasmo", "some.dir/5_big.loop.trk", "Rasmo.big_loop.trace"},
        {"Rasmo", "4_hills", "Rasmo.hills.trace"},
        {"", "tracks/1_oval.trk", "_.oval.trace"},
        {"a-b/c", "tracks/1_oval.trk", "a-b_c.oval.trace"},
        {"\xc3\x84rger", "tracks/1_oval.trk", "__rger.oval.trace"},  // one '_' per byte
        {"..", "tracks/1_oval.trk", "__.oval.trace"},
    };
    for (const Case& c : cases) EXPECT_EQ(ghost_file_name(c.name, 3, c.track), c.file) << c.name << " " << c.track;
}

// An own track's ghost has a dot more than any shipped track's, so a player's
// own track named like a shipped one keeps a file of its own.
TEST(GhostFileName, AnOwnTrackNeverSharesAShippedTracksFile) {
    const std::string own = ghost_file_name("Vuz Ozo", TrackKey::own_track("forest"), "/data/tracks/forest.trk");
    EXPECT_EQ(own, "Vuz_Ozo.forest.own.trace");
    EXPECT_NE(own, ghost_file_name("Vuz Ozo", 3, "tracks/3_forest.trk"));
    EXPECT_NE(ghost_file_name("Vuz Ozo", TrackKey::own_track("forest_own"), "x.trk"),
              ghost_file_name("Vuz Ozo", 3, "tracks/3_forest.own.trk"));
}

// A lap whose sample k stands at x = k, so the index a pose came from is
// readable off its position.
std::vector<CarState> straight_lap(size_t n) {
    std::vector<CarState> lap(n);
    for (size_t k = 0; k < n; ++k) lap[k].x = static_cast<double>(k);
    return lap;
}

TEST(GhostPose, RunsOnTheLapClockAtTheRecordedRate) {
    CarProgress car;
    car.lap_start_ms = 1000;
    car.ghost = straight_lap(100);
    struct Case {
        int32_t substeps;
        uint64_t clock;
        double alpha;
        double x;  // NAN: no ghost
    } cases[] = {
        {10, 1000, 0.0, NAN},                           // the step that started the lap has not been drawn yet
        {10, 1010, 0.0, 0.0},                           // drawn moment = lap start
        {10, 1010, 0.35, 3.5},                          // between samples 3 and 4
        {10, 1050, 0.5, 45.0},  {10, 1100, 0.9, 99.0},  // last sample
        {10, 1110, 0.0, NAN},                           // ran out
        {5, 1050, 0.0, 20.0},                           // recorded at half the substeps: half the index per ms
        {20, 1030, 0.25, 45.0},                         // recorded at twice the substeps
    };
    for (const Case& c : cases) {
        car.ghost_substeps = c.substeps;
        std::optional<CarPose> pose = ghost_pose(car, c.clock, 10.0, c.alpha);
        if (std::isnan(c.x)) {
            EXPECT_FALSE(pose) << c.clock << " " << c.alpha;
        } else {
            ASSERT_TRUE(pose) << c.clock << " " << c.alpha;
            EXPECT_NEAR(pose->x, c.x, 1e-9) << c.substeps << " " << c.clock << " " << c.alpha;
            EXPECT_EQ(pose->speed, 0.0);
        }
    }
    car.awaiting_flying_start = 1;
    EXPECT_FALSE(ghost_pose(car, 1050, 10.0, 0));
    car.awaiting_flying_start = 0;
    car.ghost.clear();
    EXPECT_FALSE(ghost_pose(car, 1050, 10.0, 0));
}

TEST(GhostPose, HeadingTakesTheShortWayRoundAndSurvivesGarbage) {
    CarProgress car;
    car.ghost_substeps = 10;
    car.ghost = straight_lap(3);
    car.ghost[0].heading = M_PI - 0.1;
    car.ghost[1].heading = -M_PI + 0.1;
    car.ghost[2].heading = 1e300;  // from a damaged file: must not hang
    std::optional<CarPose> pose = ghost_pose(car, 10, 10.0, 0.05);
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->heading, M_PI, 1e-9);
    EXPECT_TRUE(ghost_pose(car, 10, 10.0, 0.15));
}

TEST(GhostHandOver, MovesTheRecording) {
    CarProgress car;
    car.ghost = straight_lap(4);
    car.recording = straight_lap(50);
    const CarState* data = car.recording.data();
    hand_over_ghost(car, 10, 4321);
    EXPECT_EQ(car.ghost.data(), data);
    EXPECT_EQ(car.ghost.size(), 50u);
    EXPECT_TRUE(car.recording.empty());
    EXPECT_EQ(car.ghost_substeps, 10);
    EXPECT_EQ(car.ghost_lap_ms, 4321u);
    // Nothing recorded: the old ghost stays.
    hand_over_ghost(car, 3, 1);
    EXPECT_EQ(car.ghost.size(), 50u);
    EXPECT_EQ(car.ghost_substeps, 10);
}

}  // namespace
