// The best-ever lap of a player, as the best-lap store names its ghost file.
#include "store/best_ever_ghost.h"

#include <gtest/gtest.h>

#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/trace_files.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

class GhostsTest : public store_test::DataDirTest {};

// A lap whose sample k stands at x = k.
std::vector<CarState> straight_lap(size_t n) {
    std::vector<CarState> lap(n);
    for (size_t k = 0; k < n; ++k) lap[k].x = static_cast<double>(k);
    return lap;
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
