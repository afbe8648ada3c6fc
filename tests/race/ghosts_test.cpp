#include "race/ghosts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "race/best_ever_ghost.h"
#include "race/data_path.h"
#include "race/lap_records.h"
#include "race/trace_files.h"
#include "race_test_util.h"
#include "test_env.h"

namespace {

class GhostsTest : public race_test::DataDirTest {};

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

TEST_F(GhostsTest, BestEverGhostsComeFromTheStoreOnly) {
    ASSERT_TRUE(write_trace(data_path("Red.forest.trace"), straight_lap(30), 5));
    // A valid trace outside the data folder, named with a path in the store.
    ASSERT_TRUE(write_trace(test_env::work_dir() + "/outside.trace", straight_lap(9), 10));
    ASSERT_TRUE(test_env::write_text(lap_records_path(),
                                     "[Blue]\n3: 10.000 ../../outside.trace\n\n[Red]\n3: 9.000 Red.forest.trace\n"
                                     "4: 9.000 missing.trace\n"));
    CarProgress red, blue;
    SavedGhost red_best = load_best_ever_ghost("Red", 3);
    EXPECT_EQ(red_best.samples.size(), 30u);
    EXPECT_EQ(red_best.substeps, 5);
    SavedGhost blue_best = load_best_ever_ghost("Blue", 3);
    EXPECT_TRUE(blue_best.samples.empty());
    EXPECT_EQ(blue_best.substeps, 1);

    red.ghost = straight_lap(1);
    red.ghost_lap_ms = 555;
    blue.ghost = straight_lap(6);
    use_saved_ghost(red, red_best);
    use_saved_ghost(blue, blue_best);
    EXPECT_EQ(red.ghost.size(), 30u);
    EXPECT_EQ(red_best.samples.size(), 30u);  // copied, kept for the next request
    EXPECT_EQ(red.ghost_substeps, 5);
    EXPECT_EQ(red.ghost_lap_ms, 0u);
    EXPECT_EQ(blue.ghost.size(), 6u);  // nothing loaded: its ghost is untouched

    EXPECT_TRUE(load_best_ever_ghost("Red", 4).samples.empty());  // store names a file that is not there
    ASSERT_TRUE(test_env::write_text(lap_records_path(), "[]\n3: 1.000 Red.forest.trace\n"));
    EXPECT_TRUE(load_best_ever_ghost("", 3).samples.empty());
    EXPECT_TRUE(load_best_ever_ghost("Red", 0).samples.empty());
}

}  // namespace
