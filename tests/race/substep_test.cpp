// The race step of one car on a strip of road: laps, the goal line both ways,
// the flying start, the finish and the recording, read from the racer and the
// events the step reports (it prints, stores and plays nothing itself).
#include "race/substep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "race/flying_start.h"
#include "race/lap_clock.h"
#include "race/race_end.h"
#include "race/race_log.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

// The strip fixture: road in rows 1..3 between walls at columns 0 and 29, a
// goal line in column 10, the start marker right of it (forward = crossing
// the line left to right).
class SubstepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(load_track(test_env::fixture("race/strip.trk"), track));
        config.track = &track;
        config.substeps = 10;
        config.track_key = 3;
        config.track_path = "tracks/3_strip.trk";
        red.player = 1;
        blue.player = 2;
    }

    // Rolling at `drive` cells per substep along `heading`, no controls.
    static void place(Racer& r, double x, double y, double heading, double drive) {
        CarState& s = r.car.state;
        s = CarState{};
        s.x = x;
        s.y = y;
        s.heading = s.vel_dir = heading;
        s.drive = s.speed = drive;
        r.progress.goal_prev_x = x;
        r.progress.goal_prev_y = y;
        r.progress.goal_prev_valid = 1;
    }
    // One physics step of one car, as the frame runs it; then the clock moves.
    // Its events are kept in `events` until the next step.
    bool step(Racer& r) {
        SubstepContext ctx;
        ctx.config = &config;
        ctx.race = &race;
        ctx.events = &events;
        ctx.sim_clock_ms = clock;
        ctx.wall_ticks = ticks;
        ctx.countdown_running = countdown;
        events.clear();
        bool wall = false;
        for (int32_t i = 0; i < config.substeps && !wall; ++i) wall = run_substep(r, i, ctx);
        for (const RaceEvent& e : events) log += race_event_line(e);
        all.insert(all.end(), events.begin(), events.end());
        clock += 10;
        return wall;
    }
    void steps(Racer& r, int n) {
        for (int i = 0; i < n; ++i) step(r);
    }
    // Across the line forwards from 1.5 cells before it, and on until clear.
    void lap_forward(Racer& r, double y = 2.5) {
        place(r, 9.0, y, 0.0, 0.2);
        steps(r, 2);
    }
    void cross_backward(Racer& r, double y = 2.5) {
        place(r, 12.0, y, M_PI, 0.2);
        steps(r, 2);
    }
    // The events of a kind since the test began.
    std::vector<RaceEvent> of_kind(RaceEventKind kind) const {
        std::vector<RaceEvent> out;
        for (const RaceEvent& e : all)
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    Track track;
    RaceConfig config;
    RaceSession race;
    Racer red, blue;
    RaceEvents events;  // of the last step
    RaceEvents all;     // of every step
    std::string log;    // the lines the events print, in order
    uint64_t clock = 5000;
    uint32_t ticks = 50000;
    bool countdown = false;
};

TEST_F(SubstepTest, CrossingTimeIsTakenToTheSubstep) {
    red.progress.lap_start_ms = 1000;
    // 0.1 cells per substep from 0.25 before the line: across in substep index 2.
    place(red, 10.25, 2.5, 0.0, 0.1);
    step(red);
    EXPECT_EQ(log, "P1 lap 1: 4.003 s  (best)\n");
    const CarProgress& p = red.progress;
    EXPECT_EQ(p.last_lap_ms, 4003u);
    EXPECT_EQ(p.lap_start_ms, 5003.0);
    EXPECT_EQ(p.laps, 1);
    EXPECT_EQ(lap_clock_ms(p, false, 5010), 7);
    EXPECT_EQ(lap_clock_ms(p, true, 5010), 0);
}

TEST_F(SubstepTest, FirstLapIsOfferedToTheStoreWithItsOwnGhost) {
    red.name = "Vuz Ozo";
    red.progress.lap_start_ms = 0;
    red.progress.ghost.resize(3);
    lap_forward(red);
    const CarProgress& p = red.progress;
    const uint32_t ms = p.last_lap_ms;
    ASSERT_GT(ms, 0u);
    EXPECT_EQ(p.best_lap_ms, ms);
    EXPECT_EQ(p.ghost_substeps, 10);
    EXPECT_EQ(p.ghost_lap_ms, ms);
    const size_t frames = p.ghost.size();
    EXPECT_GT(frames, 3u);
    // The crossing substep's sample belongs to the lap it completed; the rest
    // of that step already records the next lap.
    EXPECT_EQ(frames + p.recording.size(), 20u);

    // In order: the store's offer, the beep, the lap.
    std::vector<RaceEventKind> kinds;
    for (const RaceEvent& e : all) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<RaceEventKind>{RaceEventKind::store_record, RaceEventKind::beep,
                                                 RaceEventKind::lap_completed}));
    const RaceEvent& offer = all[0];
    EXPECT_EQ(offer.name, "Vuz Ozo");
    EXPECT_EQ(offer.track, TrackKey(3));
    EXPECT_EQ(offer.ghost_file, "Vuz_Ozo.strip.trace");
    EXPECT_EQ(offer.lap_ms, ms);
    EXPECT_EQ(offer.ghost.size(), frames);
    EXPECT_EQ(offer.ghost_substeps, 10);
    EXPECT_EQ(all[1].beep_hz, 1320.0f);
    EXPECT_TRUE(all[2].new_best);
    EXPECT_EQ(all[2].ticks, 50000u);
}

// A best lap with nothing recorded for it (here the line is crossed in the
// first substep after the recording was emptied) keeps the old ghost for the
// car, but the store must not file that old lap under the new record's time.
TEST_F(SubstepTest, ARecordWithoutItsOwnSamplesCarriesNoGhost) {
    red.name = "Vuz Ozo";
    red.progress.lap_start_ms = 0;
    red.progress.ghost.resize(7);
    red.progress.recording.clear();
    place(red, 10.45, 2.5, 0.0, 0.1);
    step(red);
    ASSERT_EQ(of_kind(RaceEventKind::store_record).size(), 1u);
    EXPECT_TRUE(of_kind(RaceEventKind::store_record)[0].ghost.empty());
    EXPECT_EQ(red.progress.ghost.size(), 7u);
}

TEST_F(SubstepTest, AnEqualLapIsNoBestAndDropsItsRecording) {
    CarProgress& p = red.progress;
    p.lap_start_ms = 0;
    lap_forward(red);
    uint32_t first = p.last_lap_ms;
    std::vector<CarState> ghost = p.ghost;
    // The same crossing one lap later, from the same lap start offset.
    p.lap_start_ms = static_cast<double>(clock) - 5000;
    p.recording.resize(5);
    uint64_t start = clock;
    lap_forward(red);
    ASSERT_EQ(p.last_lap_ms, first) << start;
    EXPECT_EQ(p.best_lap_ms, first);
    const RaceEvent lap = of_kind(RaceEventKind::lap_completed).back();
    EXPECT_FALSE(lap.new_best);
    EXPECT_EQ(of_kind(RaceEventKind::beep).back().beep_hz, 880.0f);
    EXPECT_EQ(p.ghost.size(), ghost.size());  // the recording did not replace it
    EXPECT_LE(p.recording.size(), 20u);       // only samples after the crossing
}

TEST_F(SubstepTest, BackwardsThenForwardsCountsNoLap) {
    red.progress.lap_start_ms = 0;
    cross_backward(red);
    cross_backward(red);  // reported once
    lap_forward(red);
    EXPECT_EQ(log, "P1 crossed goal line backwards\nP1 back across goal line (no lap counted)\n");
    EXPECT_EQ(red.progress.laps, 0);
    lap_forward(red);
    EXPECT_EQ(red.progress.laps, 1);
}

TEST_F(SubstepTest, BackwardsWhileAwaitingAFlyingStart) {
    CarProgress& p = red.progress;
    p.awaiting_flying_start = 1;
    p.recording.resize(9);
    cross_backward(red);
    lap_forward(red);
    EXPECT_EQ(log, "P1 crossed goal line backwards\nP1 flying start: clock running\n");
    EXPECT_EQ(p.awaiting_flying_start, 0);
    EXPECT_EQ(p.crossed_backwards, 1);
    EXPECT_EQ(p.lap_start_ms, p.race_start_ms);
    EXPECT_LT(p.recording.size(), 20u);  // emptied at the crossing
    log.clear();
    lap_forward(red);
    EXPECT_EQ(log, "P1 back across goal line (no lap counted)\n");
    EXPECT_EQ(p.laps, 0);
}

TEST_F(SubstepTest, TheLastLapBeginsOneLapBeforeTheEnd) {
    struct Case {
        int32_t race_laps;
        bool expected[3];  // after each completed lap
    } cases[] = {{3, {false, true, false}}, {1, {false, false, false}}, {0, {false, false, false}}};
    for (const Case& c : cases) {
        race = RaceSession{};
        race.laps = c.race_laps;
        red = Racer{};
        red.player = 1;
        for (int lap = 0; lap < 3 && red.progress.finish_ticks == 0; ++lap) {
            all.clear();
            lap_forward(red);
            ASSERT_EQ(of_kind(RaceEventKind::lap_completed).size(), 1u);
            EXPECT_EQ(of_kind(RaceEventKind::lap_completed)[0].last_lap_begins, c.expected[lap])
                << c.race_laps << " lap " << lap;
        }
    }
}

TEST_F(SubstepTest, TheLoserFinishesAtItsNextCrossingAndIsNoWinner) {
    race.laps = 3;
    red.progress.laps = 2;
    red.progress.lap_start_ms = 100;
    blue.progress.lap_start_ms = 200;
    ticks = 70000;
    lap_forward(red);
    EXPECT_NE(log.find("P1 lap 3: "), std::string::npos);
    EXPECT_NE(log.find("P1 finished the race\n"), std::string::npos);
    EXPECT_EQ(red.progress.finish_ticks, 70000u);
    EXPECT_EQ(red.progress.lap_start_ms, 100.0);  // a finishing car keeps its lap start
    EXPECT_EQ(race.winner, 1);
    EXPECT_EQ(race.first_finish_ticks, 70000u);
    std::vector<RaceEvent> finishes = of_kind(RaceEventKind::finish);
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_TRUE(finishes[0].winner);  // the finish cues start from this one
    EXPECT_EQ(finishes[0].ticks, 70000u);
    ASSERT_EQ(of_kind(RaceEventKind::trail_reset).size(), 1u);
    EXPECT_EQ(of_kind(RaceEventKind::trail_reset)[0].player, 1);
    double red_finish = red.progress.finish_ms;
    lap_forward(red);  // a finished car counts no more laps
    EXPECT_EQ(red.progress.laps, 3);
    EXPECT_EQ(red.progress.finish_ms, red_finish);

    ticks = 71000;
    lap_forward(blue, 1.7);
    const CarProgress& b = blue.progress;
    EXPECT_EQ(b.laps, 1);
    EXPECT_EQ(b.finish_ticks, 71000u);
    EXPECT_EQ(b.lap_start_ms, 200.0);
    EXPECT_EQ(race.winner, 1);
    EXPECT_EQ(race.first_finish_ticks, 70000u);
    // Only the first finisher wins: a second "winner" would start the
    // finish cues and the music's fade again.
    finishes = of_kind(RaceEventKind::finish);
    ASSERT_EQ(finishes.size(), 2u);
    EXPECT_EQ(finishes[1].player, 2);
    EXPECT_FALSE(finishes[1].winner);
    EXPECT_EQ(lap_clock_ms(b, false, clock + 5000), static_cast<int32_t>(std::lround(b.finish_ms - 200)));
}

TEST_F(SubstepTest, ArcadeModeRecordsAndOffersNothing) {
    config.arcade = true;
    red.name = "Rasmo";
    red.progress.lap_start_ms = 0;
    lap_forward(red);
    EXPECT_EQ(red.progress.laps, 1);
    EXPECT_GT(red.progress.best_lap_ms, 0u);
    EXPECT_TRUE(red.progress.recording.empty());
    EXPECT_TRUE(red.progress.ghost.empty());
    EXPECT_TRUE(of_kind(RaceEventKind::store_record).empty());
}

TEST_F(SubstepTest, NoSlotOrNoNameOffersNothingToTheStore) {
    for (int variant = 0; variant < 2; ++variant) {
        red = Racer{};
        red.player = 1;
        red.name = variant == 0 ? "Rasmo" : "";
        config.track_key = variant == 0 ? 0 : 3;
        lap_forward(red);
        EXPECT_EQ(red.progress.laps, 1);
        EXPECT_FALSE(red.progress.ghost.empty());  // the session ghost exists all the same
    }
    EXPECT_TRUE(of_kind(RaceEventKind::store_record).empty());
}

TEST_F(SubstepTest, AWallInTheFirstSubstepStillRecordsAWholeStep) {
    std::vector<CarState>& rec = red.progress.recording;
    place(red, 28.8, 2.5, 0.0, 0.3);
    rec.clear();
    EXPECT_TRUE(step(red));
    ASSERT_EQ(rec.size(), 10u);
    for (const CarState& s : rec) {
        EXPECT_EQ(s.x, 28.8);
        EXPECT_EQ(s.wall_flag, 0);
    }
    EXPECT_EQ(red.car.state.drifting, 1);
    ASSERT_EQ(of_kind(RaceEventKind::wall_contact).size(), 1u);
    EXPECT_DOUBLE_EQ(of_kind(RaceEventKind::wall_contact)[0].strength, 0.3);
    // Hitting it in substep 7 adds the remaining three.
    place(red, 28.25, 2.5, 0.0, 0.1);
    rec.clear();
    EXPECT_TRUE(step(red));
    EXPECT_EQ(rec.size(), 10u);
    countdown = true;
    rec.clear();
    place(red, 5.0, 2.5, 0.0, 0.1);
    step(red);
    EXPECT_TRUE(rec.empty());
}

TEST(RaceEnd, OutOfTimeEndsTheLoser20sAfterTheWinner) {
    RaceState state;
    state.red.player = 1;
    state.blue.player = 2;
    state.session.laps = 5;
    state.session.first_finish_ticks = 10000;
    state.red.progress.finish_ticks = 10000;
    state.red.progress.finish_ms = 1234;
    state.sim_clock_ms = 99990;
    RaceEvents events;
    EXPECT_EQ(apply_out_of_time(state, 29999, events), 0);
    EXPECT_EQ(apply_out_of_time(state, 30000, events), 1);
    EXPECT_EQ(apply_out_of_time(state, 30001, events), 0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, RaceEventKind::out_of_time);
    EXPECT_EQ(events[0].player, 2);
    EXPECT_EQ(race_event_line(events[0]), "P2 out of time \xe2\x80\x94 race over\n");
    EXPECT_EQ(events[1].kind, RaceEventKind::trail_reset);
    EXPECT_EQ(events[1].player, 2);
    EXPECT_EQ(state.blue.progress.finish_ticks, 30000u);
    EXPECT_EQ(state.blue.progress.finish_ms, 99990.0);
    EXPECT_EQ(state.red.progress.finish_ms, 1234.0);
    state.session.laps = 0;  // practice never runs out of time
    state.blue.progress = CarProgress{};
    EXPECT_EQ(apply_out_of_time(state, 90000, events), 0);
}

TEST(RaceEnd, BothCarsFadeOutThenTheRaceIsOver) {
    RaceState state;
    state.session.laps = 3;
    state.red.progress.finish_ticks = 70000;
    EXPECT_FALSE(settle_race_frame(state, 70500));
    EXPECT_EQ(state.red.progress.fade_alpha, car_fade_alpha(500));
    EXPECT_EQ(state.blue.progress.fade_alpha, 255);  // still racing
    state.blue.progress.finish_ticks = 71000;
    EXPECT_FALSE(race_over_due(state, 71999));
    EXPECT_FALSE(settle_race_frame(state, 71999));
    EXPECT_EQ(state.red.progress.fade_alpha, 0);
    EXPECT_TRUE(race_over_due(state, 72000));
    EXPECT_TRUE(settle_race_frame(state, 72001));
    EXPECT_EQ(state.session.race_over, 1);
    EXPECT_EQ(state.session.race_over_ticks, 72001u);
    EXPECT_EQ(state.blue.progress.fade_alpha, 0);
    EXPECT_FALSE(settle_race_frame(state, 73000));  // over once
    end_race(state.session, 80000);
    EXPECT_EQ(state.session.race_over_ticks, 72001u);
    EXPECT_FALSE(race_over_due(state, 80000));
    // Practice has no end.
    RaceState practice;
    practice.red.progress.finish_ticks = practice.blue.progress.finish_ticks = 1;
    EXPECT_FALSE(settle_race_frame(practice, 90000));
}

TEST(RaceEnd, AFinishedCarFadesOverASecond) {
    EXPECT_EQ(car_fade_alpha(0), 255);
    EXPECT_EQ(car_fade_alpha(500), 128);
    EXPECT_EQ(car_fade_alpha(998), 1);
    EXPECT_EQ(car_fade_alpha(999), 0);
    EXPECT_EQ(car_fade_alpha(100000), 0);
}

TEST(ResetRacer, ClearsTheRaceAndKeepsBestLapGhostAndName) {
    Track t = make_default_track();
    Racer r;
    r.car.state.speed = 0.3;
    r.car.controls.accelerate = 1;
    CarProgress& p = r.progress;
    p.laps = 4;
    p.crossed_backwards = p.awaiting_flying_start = 1;
    p.last_lap_ms = 9;
    p.finish_ticks = 5;
    p.fade_alpha = 3;
    p.recording.resize(10);
    p.ghost.resize(12);
    p.best_lap_ms = 1234;
    r.name = "ada";
    reset_racer(r, t, 1, car_body_at_scale(18));
    EXPECT_EQ(r.car.state.speed, 0);
    EXPECT_EQ(r.car.controls.accelerate, 0);
    EXPECT_EQ(p.goal_prev_x, r.car.state.x);
    EXPECT_EQ(p.goal_prev_y, r.car.state.y);
    EXPECT_EQ(p.goal_prev_valid, 1);
    EXPECT_EQ(p.laps, 0);
    EXPECT_EQ(p.crossed_backwards + p.awaiting_flying_start, 0);
    EXPECT_EQ(p.last_lap_ms + p.finish_ticks, 0u);
    EXPECT_EQ(p.fade_alpha, 255);
    EXPECT_TRUE(p.recording.empty());
    EXPECT_EQ(p.ghost.size(), 12u);
    EXPECT_EQ(p.best_lap_ms, 1234u);
    EXPECT_EQ(r.name, "ada");
    EXPECT_EQ(CarProgress{}.ghost_substeps, 1);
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
