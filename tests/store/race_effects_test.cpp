// Carrying out a step's events: the lines, the best-lap store's answer and
// the ghost file of a record.
#include "store/race_effects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/trace_files.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

class RaceEffects : public store_test::DataDirTest {
  protected:
    void SetUp() override {
        store_test::DataDirTest::SetUp();
        log.out = [this](const std::string& line) { said += line; };
        log.problem = [this](const std::string& line) { warned += line; };
    }
    LogSink log;
    std::string said, warned;
};

RaceEvent offer(const char* name, uint32_t lap_ms, size_t samples) {
    RaceEvent e;
    e.kind = RaceEventKind::store_record;
    e.player = 1;
    e.name = name;
    e.track = 3;
    e.ghost_file = "Vuz_Ozo.strip.trace";
    e.lap_ms = lap_ms;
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
    events.push_back(lap);
    carry_out_race_events(events, log);
    EXPECT_EQ(said, "P1 ghost saved: Vuz_Ozo.strip.trace (12 frames)\nP1 lap 1: 4.321 s  (best)\n");
    EXPECT_EQ(warned, "");
    EXPECT_EQ(events[0].record, 2);  // the first lap on the slot is its record
    std::vector<CarState> saved;
    int32_t substeps = 0;
    ASSERT_TRUE(read_trace(data_path("Vuz_Ozo.strip.trace"), saved, &substeps));
    EXPECT_EQ(saved.size(), 12u);
    EXPECT_EQ(substeps, 10);
    EXPECT_EQ(best_trace_name("Vuz Ozo", 3), "Vuz_Ozo.strip.trace");

    // A slower lap is no record: nothing written, no answer.
    events = {offer("Vuz Ozo", 5000, 3)};
    carry_out_race_events(events, log);
    EXPECT_EQ(events[0].record, 0);
    ASSERT_TRUE(read_trace(data_path("Vuz_Ozo.strip.trace"), saved, &substeps));
    EXPECT_EQ(saved.size(), 12u);
}

TEST_F(RaceEffects, ARecordWithoutGhostSamplesWritesNoGhostFile) {
    RaceEvents events = {offer("Vuz Ozo", 4321, 0)};
    carry_out_race_events(events, log);
    EXPECT_EQ(said, "");
    EXPECT_EQ(events[0].record, 2);
    EXPECT_FALSE(std::filesystem::exists(data_path("Vuz_Ozo.strip.trace")));
}

TEST_F(RaceEffects, AGhostThatCannotBeWrittenIsOneProblemLine) {
    // A folder where the ghost file should go.
    ASSERT_TRUE(std::filesystem::create_directory(data_path("Vuz_Ozo.strip.trace")));
    RaceEvents events = {offer("Vuz Ozo", 4321, 5)};
    carry_out_race_events(events, log);
    EXPECT_EQ(events[0].record, 2);
    EXPECT_EQ(said, "");
    EXPECT_EQ(warned, "P1 could not write ghost Vuz_Ozo.strip.trace\n");
    EXPECT_EQ(events[0].save_problem, "ghost file in the way") << "what the player is told";
}

// A record the store cannot keep says why in its event, for the view; one
// that is kept, or is no record, says nothing.
TEST_F(RaceEffects, ARecordNotKeptSaysWhyInItsEvent) {
    ASSERT_TRUE(std::filesystem::create_directory(data_path("best_lap_times.txt")));
    RaceEvents events = {offer("Vuz Ozo", 4321, 0)};
    testing::internal::CaptureStderr();
    carry_out_race_events(events, log);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(events[0].record, 2);
    EXPECT_EQ(events[0].save_problem, "best-lap file unreadable");
    std::filesystem::remove(data_path("best_lap_times.txt"));

    events = {offer("Vuz Ozo", 4321, 5)};
    carry_out_race_events(events, log);
    EXPECT_EQ(events[0].record, 2);
    EXPECT_EQ(events[0].save_problem, "");
    events = {offer("Vuz Ozo", 5000, 5)};
    carry_out_race_events(events, log);
    EXPECT_EQ(events[0].record, 0);
    EXPECT_EQ(events[0].save_problem, "");
}

}  // namespace
