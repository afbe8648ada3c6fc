// Carrying out a step's events: the lines, the best-lap store's answer and
// the ghost file of a record.
#include "race/race_effects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "race/data_path.h"
#include "race/lap_records.h"
#include "race/trace_files.h"
#include "race_test_util.h"
#include "test_env.h"

namespace {

class RaceEffects : public race_test::DataDirTest {};

// Slot, player and ghost file are fixed, so two offers under one name compete for the same record;
// only the time and the sample count vary.
RaceEvent offer(const char* name, uint32_t lap_ms, size_t samples) {
    RaceEvent e;
    e.kind = RaceEventKind::store_record;
    e.player = 1;
    e.name = name;
    e.slot = 3;
    e.ghost_file = "Vuz_Ozo.strip.trace";
    e.lap_ms = lap_ms;
    // Default samples will do, since the tests check how many come back and not their contents; 0
    // gives an offer without a ghost.
    e.ghost.resize(samples);
    e.ghost_substeps = 10;
    return e;
}

TEST_F(RaceEffects, ARecordIsStoredAndItsGhostWritten) {
    RaceEvents events = {offer("Vuz Ozo", 4321, 12)};
    RaceEvent lap;
    lap.kind = RaceEventKind::lap_completed;
    lap.player = 1;
    lap.laps = 1;
    lap.lap_ms = 4321;
    lap.new_best = true;
    // The lap follows the offer, the order in which a race step reports them, so the ghost line is
    // expected before the lap line.
    events.push_back(lap);
    testing::internal::CaptureStdout();
    carry_out_race_events(events, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "P1 ghost saved: Vuz_Ozo.strip.trace (12 frames)\nP1 lap 1: 4.321 s  (best)\n");
    // The store's answer is written back into the event itself, so the list has to outlive the
    // call.
    EXPECT_EQ(events[0].record, 2);  // the first lap on the slot is its record
    std::vector<CarState> saved;
    int32_t substeps = 0;
    ASSERT_TRUE(read_trace(data_path("Vuz_Ozo.strip.trace"), saved, &substeps));
    EXPECT_EQ(saved.size(), 12u);
    EXPECT_EQ(substeps, 10);
    EXPECT_EQ(best_trace_name("Vuz Ozo", 3), "Vuz_Ozo.strip.trace");

    // A slower lap is no record: nothing written, no answer.
    events = {offer("Vuz Ozo", 5000, 3)};
    carry_out_race_events(events, nullptr);
    EXPECT_EQ(events[0].record, 0);
    ASSERT_TRUE(read_trace(data_path("Vuz_Ozo.strip.trace"), saved, &substeps));
    EXPECT_EQ(saved.size(), 12u);
}

TEST_F(RaceEffects, ARecordWithoutGhostSamplesWritesNoGhostFile) {
    RaceEvents events = {offer("Vuz Ozo", 4321, 0)};
    testing::internal::CaptureStdout();
    carry_out_race_events(events, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The time counts as a record even though there is no lap to save with it.
    EXPECT_EQ(events[0].record, 2);
    EXPECT_FALSE(std::filesystem::exists(data_path("Vuz_Ozo.strip.trace")));
}

}  // namespace
