/*
 * Runs single cars over a small strip track, substep by substep, and checks what the race rules
 * make of goal line crossings, finishes and wall hits; a second fixture checks how far cars are
 * backed up for a flying start. A test places a car, and step() runs its substeps, carries out the
 * collected events and then moves the simulated clock by 10 ms. Wall ticks are a separate fake
 * counter that stands still unless a test sets it. With ten substeps per step, one substep is
 * worth 1 ms, which is what makes the expected lap times exact.
 */
#include "race/substep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/audio_engine.h"
#include "audio/finish_cues.h"
#include "audio/race_sounds.h"
#include "base/clock.h"
#include "race/data_path.h"
#include "race/flying_start.h"
#include "race/lap_clock.h"
#include "race/lap_records.h"
#include "race/race_effects.h"
#include "race/race_end.h"
#include "race/trace_files.h"
#include "race_test_util.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

// Wall ticks, used for banners, finish times and the race end. Unlike `clock`, step() leaves them
// alone, so a test can name the exact tick it expects.
uint32_t g_ticks = 50000;
uint32_t fake_ticks() {
    return g_ticks;
}

// The strip fixture: road in rows 1..3 between walls at columns 0 and 29, a
// goal line in column 10, the start marker right of it (forward = crossing
// the line left to right).
class SubstepTest : public race_test::DataDirTest {
  protected:
    void SetUp() override {
        race_test::DataDirTest::SetUp();
        set_tick_source(fake_ticks);
        g_ticks = 50000;
        ASSERT_TRUE(load_track(test_env::fixture("race/strip.trk"), track));
        // The context points at the fixture's own members, so a test may assign a new RaceSession
        // to `race` without setting the pointer again.
        ctx.track = &track;
        ctx.race = &race;
        ctx.events = &events;
        ctx.substeps = 10;
        // Slot and path belong together: the file name starts with the slot number, and "strip"
        // becomes part of the ghost's name.
        ctx.track_slot = 3;
        ctx.track_path = "tracks/3_strip.trk";
        red.player = 1;
        blue.player = 2;
    }
    void TearDown() override { set_tick_source(nullptr); }

    // Rolling at `drive` cells per substep along `heading`, no controls.
    static void place(Car& car, double x, double y, double heading, double drive) {
        // The whole state is replaced, so no drift or wall flag from an earlier run carries over.
        car.state = CarState{};
        car.state.x = x;
        car.state.y = y;
        car.state.heading = car.state.vel_dir = heading;
        car.state.drive = car.state.speed = drive;
        // The previous position is set to the new one; otherwise the jump from where the car last
        // stood could itself be taken for a crossing.
        car.goal_prev_x = x;
        car.goal_prev_y = y;
        car.goal_prev_valid = 1;
    }
    // One physics step of one car, as the frame runs it; then the clock moves.
    // Its events are carried out afterwards, as the frame does.
    bool step(Car& car) {
        // Both clocks are set before the substeps, since a crossing is timed from the start of the
        // step plus the substeps run.
        ctx.sim_clock_ms = clock;
        ctx.wall_ticks = g_ticks;
        events.clear();
        bool wall = false;
        // A wall hit ends the step early, and the remaining substeps are not run.
        for (int32_t i = 0; i < ctx.substeps && !wall; ++i) wall = run_substep(car, i, ctx);
        carry_out_race_events(events, red, blue, [this](const RaceEvent& e) { play_race_sound(audio, &cues, e); });
        // Moved last, so the next step starts 10 ms later, also after a wall hit.
        clock += 10;
        return wall;
    }
    void steps(Car& car, int n) {
        for (int i = 0; i < n; ++i) step(car);
    }
    // Across the line forwards from 1.5 cells before it, and on until clear.
    void lap_forward(Car& car, double y = 2.5) {
        // The line lies at x = 10.5, the middle of column 10. Two steps are 20 substeps of 0.2
        // cells, about 4 cells, so the car ends near 13, well past it.
        place(car, 9.0, y, 0.0, 0.2);
        steps(car, 2);
    }
    void cross_backward(Car& car, double y = 2.5) {
        // The mirror image: heading pi drives towards smaller x, from 12.0 over the line to about
        // 8.
        place(car, 12.0, y, M_PI, 0.2);
        steps(car, 2);
    }

    Track track;
    RaceSession race;
    AudioEngine audio;
    FinishCues cues;
    Car red, blue;
    SubstepContext ctx;
    RaceEvents events;
    uint64_t clock = 5000;
};

// The car moves over 10.35 and 10.45 to 10.55, passing 10.5 in the third substep. That is 5000 + 3
// ms, and less the lap start of 1000 it gives 4003. The new lap starts at 5003, not at the end of
// the step, so at 5010 its clock reads 7.
TEST_F(SubstepTest, CrossingTimeIsTakenToTheSubstep) {
    red.lap_start_ms = 1000;
    // 0.1 cells per substep from 0.25 before the line: across in substep index 2.
    place(red, 10.25, 2.5, 0.0, 0.1);
    testing::internal::CaptureStdout();
    step(red);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "P1 lap 1: 4.003 s  (best)\n");
    EXPECT_EQ(red.last_lap_ms, 4003u);
    EXPECT_EQ(red.lap_start_ms, 5003.0);
    EXPECT_EQ(red.laps, 1);
    EXPECT_EQ(lap_clock_ms(red, false, 5010), 7);
    EXPECT_EQ(lap_clock_ms(red, true, 5010), 0);
}

TEST_F(SubstepTest, FirstLapIsARecordAndItsGhostIsSaved) {
    red.name = "Vuz Ozo";
    red.lap_start_ms = 0;
    // Three stale frames stand in for an older ghost; the check for more than 3 frames below shows
    // that they were replaced.
    red.ghost.resize(3);
    int beeps = audio.beep_count.load();
    testing::internal::CaptureStdout();
    lap_forward(red);
    std::string out = testing::internal::GetCapturedStdout();
    uint32_t ms = red.last_lap_ms;
    ASSERT_GT(ms, 0u);
    EXPECT_EQ(red.best_lap_ms, ms);
    EXPECT_EQ(red.banner_record, 2u);
    EXPECT_EQ(red.banner_session_best, 1);
    // The banner ends 1500 ticks after the crossing at tick 50000.
    EXPECT_EQ(red.banner_until_ticks, 51500);
    EXPECT_EQ(audio.beep_count.load(), beeps + 1);
    EXPECT_EQ(audio.beep_freq, 1320.0f);
    EXPECT_EQ(red.ghost_substeps, 10);
    EXPECT_EQ(red.ghost_lap_ms, ms);
    size_t frames = red.ghost.size();
    EXPECT_GT(frames, 3u);
    // The crossing substep's sample belongs to the lap it completed; the rest
    // of that step already records the next lap.
    EXPECT_EQ(frames + red.recording.size(), 20u);
    // The space becomes an underscore, and the track's folder, slot number and extension are
    // dropped.
    std::string name = "Vuz_Ozo.strip.trace";
    char lap_line[64];
    std::snprintf(lap_line, sizeof lap_line, "P1 lap 1: %u.%03u s  (best)\n", ms / 1000, ms % 1000);
    // The line about the saved ghost comes before the line of the lap it belongs to.
    EXPECT_EQ(out, "P1 ghost saved: " + name + " (" + std::to_string(frames) + " frames)\n" + lap_line);
    std::vector<CarState> saved;
    int32_t substeps = 0;
    ASSERT_TRUE(read_trace(data_path(name), saved, &substeps));
    EXPECT_EQ(saved.size(), frames);
    EXPECT_EQ(substeps, 10);
    EXPECT_EQ(best_trace_name("Vuz Ozo", 3), name);
}

TEST_F(SubstepTest, AnEqualLapIsNoBestAndDropsItsRecording) {
    red.lap_start_ms = 0;
    lap_forward(red);
    uint32_t first = red.last_lap_ms;
    std::vector<CarState> ghost = red.ghost;
    // The same crossing one lap later, from the same lap start offset.
    red.lap_start_ms = static_cast<double>(clock) - 5000;
    // Five extra samples make this recording longer than the first lap's, so a wrongly replaced
    // ghost would show in its size.
    red.recording.resize(5);
    uint64_t start = clock;
    lap_forward(red);
    ASSERT_EQ(red.last_lap_ms, first) << start;
    EXPECT_EQ(red.best_lap_ms, first);
    EXPECT_EQ(red.banner_session_best, 0);
    EXPECT_EQ(red.banner_record, 0u);
    EXPECT_EQ(audio.beep_freq, 880.0f);
    EXPECT_EQ(red.ghost.size(), ghost.size());  // the recording did not replace it
    EXPECT_LE(red.recording.size(), 20u);       // only samples after the crossing
}

// A backward crossing leaves a debt that the next forward crossing pays off without counting a
// lap. Crossing backwards again adds neither a message nor more debt, so the second forward
// crossing counts.
TEST_F(SubstepTest, BackwardsThenForwardsCountsNoLap) {
    red.lap_start_ms = 0;
    testing::internal::CaptureStdout();
    cross_backward(red);
    cross_backward(red);  // reported once
    lap_forward(red);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "P1 crossed goal line backwards\nP1 back across goal line (no lap counted)\n");
    EXPECT_EQ(red.laps, 0);
    lap_forward(red);
    EXPECT_EQ(red.laps, 1);
}

// The flying start takes precedence over the debt: the first forward crossing starts the clock but
// leaves crossed_backwards set. The next one just clears it, so two forward crossings still give
// no lap.
TEST_F(SubstepTest, BackwardsWhileAwaitingAFlyingStart) {
    red.awaiting_flying_start = 1;
    red.recording.resize(9);
    testing::internal::CaptureStdout();
    cross_backward(red);
    lap_forward(red);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "P1 crossed goal line backwards\nP1 flying start: clock running\n");
    EXPECT_EQ(red.awaiting_flying_start, 0);
    EXPECT_EQ(red.crossed_backwards, 1);
    // A flying start sets the lap start and the race start to the same moment.
    EXPECT_EQ(red.lap_start_ms, red.race_start_ms);
    EXPECT_LT(red.recording.size(), 20u);  // emptied at the crossing
    testing::internal::CaptureStdout();
    lap_forward(red);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "P1 back across goal line (no lap counted)\n");
    EXPECT_EQ(red.laps, 0);
}

// In a race of 3 laps the second crossing, at tick 60001, opens the last lap, and the third leaves
// the value alone. A race of 1 lap has no crossing that opens its last lap, and 0 laps means
// practice without an end, so both stay at 0.
TEST_F(SubstepTest, FinalLapTicksMarkTheStartOfTheLastLap) {
    struct Case {
        int32_t race_laps;
        uint32_t expected[3];
    } cases[] = {{3, {0, 60001, 60001}}, {1, {0, 0, 0}}, {0, {0, 0, 0}}};
    for (const Case& c : cases) {
        race = RaceSession{};
        race.laps = c.race_laps;
        red = Car{};
        red.player = 1;
        // Stops once the car has finished, so the race of 1 lap runs this loop once.
        for (int lap = 0; lap < 3 && red.finish_ticks == 0; ++lap) {
            g_ticks = 60000 + lap;
            lap_forward(red);
            EXPECT_EQ(red.final_lap_ticks, c.expected[lap]) << c.race_laps << " lap " << lap;
        }
    }
}

TEST_F(SubstepTest, TheLoserFinishesAtItsNextCrossing) {
    race.laps = 3;
    // Red is one crossing short of the 3 laps, while blue has yet to complete its first.
    red.laps = 2;
    red.lap_start_ms = 100;
    blue.lap_start_ms = 200;
    cues.active = 0;
    audio.music_playing = 1;
    testing::internal::CaptureStdout();
    g_ticks = 70000;
    lap_forward(red);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("P1 lap 3: "), std::string::npos);
    EXPECT_NE(out.find("P1 finished the race\n"), std::string::npos);
    EXPECT_EQ(red.finish_ticks, 70000u);
    EXPECT_EQ(red.lap_start_ms, 100.0);  // a finishing car keeps its lap start
    EXPECT_EQ(race.winner, 1);
    EXPECT_EQ(race.first_finish_ticks, 70000u);
    EXPECT_EQ(cues.active, 1);
    EXPECT_EQ(cues.start_ticks, 70000u);
    EXPECT_EQ(audio.music_playing, 0);
    EXPECT_NEAR(audio.music_fade, 4.6 / (5 * 22050.0), 1e-9);
    double red_finish = red.finish_ms;
    lap_forward(red);  // a finished car counts no more laps
    EXPECT_EQ(red.laps, 3);
    EXPECT_EQ(red.finish_ms, red_finish);

    // Blue has done 1 lap of 3, but the race is already won, so this crossing finishes it. The
    // winner and the first finish tick must not change.
    g_ticks = 71000;
    lap_forward(blue, 1.7);
    EXPECT_EQ(blue.laps, 1);
    EXPECT_EQ(blue.finish_ticks, 71000u);
    EXPECT_EQ(blue.lap_start_ms, 200.0);
    EXPECT_EQ(race.winner, 1);
    EXPECT_EQ(race.first_finish_ticks, 70000u);
    // After the finish the lap clock stands still at finish time less lap start, although the
    // clock passed in is 5 s later.
    EXPECT_EQ(lap_clock_ms(blue, false, clock + 5000), static_cast<int32_t>(std::lround(blue.finish_ms - 200)));

    // The race is over 1000 ticks after the second car finished at 71000, so it is due at 72000
    // and not one tick earlier.
    EXPECT_FALSE(race_over_due(race, red, blue, 71999));
    EXPECT_TRUE(race_over_due(race, red, blue, 72000));
    end_race(race, 72001);
    // A second call changes nothing: the tick of the first one stays. Once the race is over, it is
    // no longer due either.
    end_race(race, 73000);
    EXPECT_EQ(race.race_over, 1);
    EXPECT_EQ(race.race_over_ticks, 72001u);
    EXPECT_FALSE(race_over_due(race, red, blue, 80000));
}

TEST_F(SubstepTest, OutOfTimeEndsTheLoser20sAfterTheWinner) {
    race.laps = 5;
    race.first_finish_ticks = 10000;
    red.finish_ticks = 10000;
    red.finish_ms = 1234;
    blue.camera.trail.samples.resize(4);
    testing::internal::CaptureStdout();
    // The limit is 10000 + 20000 ticks, inclusive. The call that ends the race returns 1; the next
    // returns 0, as blue then has a finish tick and can't run out of time again.
    EXPECT_EQ(apply_out_of_time(race, red, blue, 99990, 29999), 0);
    EXPECT_EQ(apply_out_of_time(race, red, blue, 99990, 30000), 1);
    EXPECT_EQ(apply_out_of_time(race, red, blue, 99990, 30001), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "P2 out of time \xe2\x80\x94 race over\n");
    EXPECT_EQ(blue.finish_ticks, 30000u);
    // The finish time is the simulated clock passed in, while the limit is measured in wall ticks.
    EXPECT_EQ(blue.finish_ms, 99990.0);
    EXPECT_TRUE(blue.camera.trail.samples.empty());
    EXPECT_EQ(red.finish_ms, 1234.0);
    race.laps = 0;  // practice never runs out of time
    Car late;
    late.player = 2;
    // The first finish was at 10000 and this car is unfinished at 90000, far past the limit, so it
    // is the lap count of 0 that keeps it running.
    EXPECT_EQ(apply_out_of_time(race, red, late, 1, 90000), 0);
}

// Laps and the session's best time still count in this mode, but no samples are recorded, so there
// is no ghost to keep or save.
TEST_F(SubstepTest, ArcadeModeRecordsAndStoresNothing) {
    ctx.arcade = true;
    red.name = "Rasmo";
    red.lap_start_ms = 0;
    lap_forward(red);
    EXPECT_EQ(red.laps, 1);
    EXPECT_GT(red.best_lap_ms, 0u);
    EXPECT_TRUE(red.recording.empty());
    EXPECT_TRUE(red.ghost.empty());
    EXPECT_EQ(red.banner_record, 0u);
    // SetUp emptied the folder, so any entry would have been written by this test.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 0);
}

// The first variant has a name but slot 0, the second a slot but no name; either lack alone keeps
// records and ghosts off the disk.
TEST_F(SubstepTest, NoSlotOrNoNameWritesNoFiles) {
    for (int variant = 0; variant < 2; ++variant) {
        // A fresh car has no best time, so its lap is a best and sets the session ghost in both
        // variants.
        red = Car{};
        red.player = 1;
        red.name = variant == 0 ? "Rasmo" : "";
        ctx.track_slot = variant == 0 ? 0 : 3;
        lap_forward(red);
        EXPECT_EQ(red.laps, 1);
        EXPECT_FALSE(red.ghost.empty());  // the session ghost exists all the same
        EXPECT_EQ(red.banner_record, 0u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_dir()), {}), 0);
}

TEST_F(SubstepTest, AWallInTheFirstSubstepStillRecordsAWholeStep) {
    // The first substep would take the car to 29.1, past the wall's edge at 29. The step is filled
    // up to ten samples that hold the state before the hit: x still 28.8 and no wall flag.
    place(red, 28.8, 2.5, 0.0, 0.3);
    red.recording.clear();
    EXPECT_TRUE(step(red));
    ASSERT_EQ(red.recording.size(), 10u);
    for (const CarState& s : red.recording) {
        EXPECT_EQ(s.x, 28.8);
        EXPECT_EQ(s.wall_flag, 0);
    }
    EXPECT_EQ(red.state.drifting, 1);
    // Hitting it in substep 7 adds the remaining three.
    place(red, 28.25, 2.5, 0.0, 0.1);
    red.recording.clear();
    EXPECT_TRUE(step(red));
    EXPECT_EQ(red.recording.size(), 10u);
    // While the countdown runs, even a step on open road records nothing.
    ctx.countdown_running = true;
    red.recording.clear();
    place(red, 5.0, 2.5, 0.0, 0.1);
    step(red);
    EXPECT_TRUE(red.recording.empty());
}

class FlyingStartTest : public ::testing::Test {
  protected:
    // Builds the strip, 30 columns by 5 rows, with a replaceable row 1 that must be 30 characters
    // long. The load is checked with EXPECT because ASSERT can't be used in a function that
    // returns a value.
    static Track strip_with(const std::string& patch_row1) {
        std::string text = "30 5\n" + std::string(30, 'g') + "\n" + patch_row1 + "\n" +
                           "g.........!.........*........g\ng.........!..................g\n" + std::string(30, 'g') +
                           "\n";
        EXPECT_TRUE(test_env::write_text("flying.trk", text));
        Track t;
        EXPECT_TRUE(load_track("flying.trk", t));
        return t;
    }
    static void put(Car& car, double x, double y, double heading) {
        car.state.x = x;
        car.state.y = y;
        car.state.heading = heading;
    }
};

// The obstacles are in row 1, where red stands at y = 1.7; blue at 2.3 has a clear row 2. Both
// cars must still end at the same x, so the car with less room decides for both. In the third case
// column 19 is blocked and road ends at x = 20.0, so the cars go from 20.5 to 20.4 and no further.
TEST_F(FlyingStartTest, BacksUpToJustShortOfTheFirstNonRoadCell) {
    struct Case {
        const char* row1;
        double x_min, x_max;  // where both cars end
    } cases[] = {
        {"g.........!..................g", 1.3, 1.5},    // the wall at column 0
        {"g....r....!..................g", 6.3, 6.5},    // a kerb counts as off road here
        {"g..................g.........g", 20.4, 20.4},  // half a cell of room: 0.1 back
        {"g...................g........g", 20.5, 20.5},  // none at all: the cars stay
    };
    for (const Case& c : cases) {
        Track t = strip_with(c.row1);
        // Angle 0 faces growing x, so backing up means towards column 0.
        ASSERT_EQ(t.start_angle, 0.0);
        Car red, blue;
        put(red, 20.5, 1.7, 0.0);
        put(blue, 20.5, 2.3, 0.0);
        place_for_flying_start(red, blue, t);
        EXPECT_GE(red.state.x, c.x_min - 1e-9) << c.row1;
        EXPECT_LE(red.state.x, c.x_max + 1e-9) << c.row1;
        EXPECT_EQ(red.state.x, blue.state.x);
        EXPECT_EQ(red.state.y, 1.7);
        EXPECT_EQ(blue.state.y, 2.3);
    }
}

// The road runs back to column 1, about 55 cells beyond the expected stop at 55.9, so it is the
// distance limit and not the wall that ends the search.
TEST_F(FlyingStartTest, StopsAbout200CellsBack) {
    std::string row(260, '.');
    row[0] = row[259] = 'g';
    std::string goal = row;
    goal[250] = '!';
    std::string start = goal;
    start[255] = '*';
    std::string text =
        "260 4\n" + std::string(260, 'g') + "\n" + goal + "\n" + start + "\n" + std::string(260, 'g') + "\n";
    ASSERT_TRUE(test_env::write_text("long.trk", text));
    Track t;
    ASSERT_TRUE(load_track("long.trk", t));
    Car red, blue;
    put(red, 255.5, 1.5, 0.0);
    put(blue, 255.5, 2.5, 0.0);
    place_for_flying_start(red, blue, t);
    EXPECT_NEAR(red.state.x, 255.5 - 199.6, 0.11);
    EXPECT_EQ(red.state.x, blue.state.x);
}

}  // namespace
