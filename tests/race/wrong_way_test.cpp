// Going round the wrong way: the lap-progress map falling under a car for
// more than a second, and nothing else, puts up the sign; turning round takes
// it down.
#include "race/wrong_way.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/physics_step.h"
#include "race/racer.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

// One row of cells whose progress the test chooses; the lap has `lap` steps.
Track row_of(const std::vector<int32_t>& progress, int32_t lap) {
    Track t;
    t.width = static_cast<int32_t>(progress.size());
    t.height = 1;
    t.cells.assign(progress.size(), '.');
    t.progress = progress;
    t.progress_max = lap - 1;
    return t;
}

// Drives through the cells of `path` (indices into the row) at `cells_per_step`,
// one 10 ms step at a time from `t_ms`; returns whether the sign showed at each step.
std::vector<bool> drive(WrongWay& w, const Track& t, double from, double to, double cells_per_step, uint64_t& t_ms) {
    std::vector<bool> shown;
    const double dir = to >= from ? 1 : -1;
    for (double x = from; dir * (to - x) >= 0; x += dir * cells_per_step) {
        note_lap_direction(w, t, std::floor(x) + 0.5, 0.5, t_ms);
        shown.push_back(w.shown);
        t_ms += kStepMs;
    }
    return shown;
}

int first_shown(const std::vector<bool>& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(WrongWay, LapStepsWrapAtTheGoalLine) {
    EXPECT_EQ(lap_steps(5, 3, 1000), 2);
    EXPECT_EQ(lap_steps(3, 5, 1000), -2);
    EXPECT_EQ(lap_steps(2, 998, 1000), 4) << "forward over the line";
    EXPECT_EQ(lap_steps(998, 2, 1000), -4) << "backward over the line";
}

TEST(WrongWay, ShowsAfterASecondOfFallingAndSixtyStepsOnly) {
    std::vector<int32_t> p(2000);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int32_t>(i);
    const Track t = row_of(p, 2000);
    uint64_t now = 100000;

    WrongWay forward;
    const std::vector<bool> f = drive(forward, t, 0, 1999, 3, now);
    EXPECT_EQ(first_shown(f), -1) << "the right way round";

    // Backwards at 2 cells a step: over the 60 steps at once, so a second decides.
    WrongWay back;
    const std::vector<bool> b = drive(back, t, 1500, 0, 2, now);
    EXPECT_EQ(first_shown(b), 101) << "the fall began at the second step";

    // Crawling backwards: a second passes before 60 steps do.
    WrongWay crawl;
    const std::vector<bool> c = drive(crawl, t, 1500, 0, 0.25, now);
    EXPECT_EQ(first_shown(c), 237) << "cell 1440, 60 steps down, comes at x = 1440.75";

    // Pushed back a little, then on the right way again: never.
    WrongWay nudge;
    drive(nudge, t, 1000, 950, 0.2, now);
    EXPECT_FALSE(nudge.shown);
    drive(nudge, t, 950, 1200, 2, now);
    EXPECT_FALSE(nudge.shown);
}

TEST(WrongWay, TurningRoundTakesItDown) {
    std::vector<int32_t> p(2000);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int32_t>(i);
    const Track t = row_of(p, 2000);
    uint64_t now = 5000;
    WrongWay w;
    drive(w, t, 1500, 1200, 2, now);
    ASSERT_TRUE(w.shown);
    // A few cells forward (a wiggle) keep it up; 400 ms of going forward take it down.
    drive(w, t, 1200, 1205, 1, now);
    EXPECT_TRUE(w.shown);
    const std::vector<bool> slow = drive(w, t, 1206, 1300, 1, now);
    const auto down = std::find(slow.begin(), slow.end(), false) - slow.begin();
    EXPECT_GE(down, 30);
    EXPECT_LE(down, 42);
    // Fast the other way: down as soon as it has risen the length of a fall.
    drive(w, t, 1300, 1000, 2, now);
    ASSERT_TRUE(w.shown);
    const std::vector<bool> fast = drive(w, t, 1000, 1300, 12, now);
    EXPECT_LE(std::find(fast.begin(), fast.end(), false) - fast.begin(), 6);
}

// Between the goal line and the start the map falls on the way out of every
// lap (it counts from the start cell); crossing it, even slowly, is no wrong
// way, and driving it backwards keeps the sign up.
TEST(WrongWay, TheStretchBehindTheStartIsNeitherWay) {
    // cells 0..39: the end of the lap (960..999), cell 40: the goal line, cells
    // 41..80: behind the start (40..1), 81: the start (0), then 1, 2, ...
    std::vector<int32_t> p;
    for (int i = 0; i < 40; ++i) p.push_back(960 + i);
    p.push_back(1000);
    for (int i = 40; i >= 1; --i) p.push_back(i);
    for (int i = 0; i < 300; ++i) p.push_back(i);
    const Track t = row_of(p, 1000);
    uint64_t now = 1000;
    WrongWay over;
    const std::vector<bool> slow = drive(over, t, 0, static_cast<double>(p.size() - 1), 0.15, now);
    EXPECT_EQ(first_shown(slow), -1);

    WrongWay back;
    std::vector<bool> s = drive(back, t, static_cast<double>(p.size() - 1), 120, 2, now);
    ASSERT_TRUE(back.shown);
    s = drive(back, t, 120, 0, 2, now);
    EXPECT_EQ(std::count(s.begin(), s.end(), false), 0) << "through the stretch and over the line";
}

// On a real track, through the race step: a car turned round on the start
// drives off backwards and its sign comes up; turned the right way it goes.
TEST(WrongWay, TheRaceStepPutsItUpForACarDrivingOffBackwards) {
    // A long loop, driven clockwise from the start on the top straight.
    const int W = 700, H = 60;
    std::vector<std::string> rows(H, std::string(W, 'g'));
    for (int r = 5; r < H - 5; ++r)
        for (int c = 5; c < W - 5; ++c)
            if (r < 15 || r >= H - 15 || c < 15 || c >= W - 15) rows[r][c] = '.';
    for (int r = 5; r < 15; ++r) rows[r][400] = '!';
    rows[10][440] = '*';
    std::string text = std::to_string(W) + " " + std::to_string(H) + "\n";
    for (const std::string& r : rows) text += r + "\n";
    ASSERT_TRUE(test_env::write_text("loop.trk", text));
    Track track;
    ASSERT_TRUE(load_track("loop.trk", track));

    RaceState state;
    RaceConfig config;
    config.track = &track;
    config.body = car_body_at_scale(4);
    reset_racer(state.red, track, -1, config.body);
    reset_racer(state.blue, track, 1, config.body);
    state.red.car.state.heading = track.start_angle + 3.14159265358979;
    state.red.car.prev_state = state.red.car.state;
    StepInput in;
    in.red.accelerate = 1;
    RaceEvents events;
    int shown_at = -1;
    for (int step = 0; step < 300 && shown_at < 0; ++step) {
        run_race_step(state, config, in, events, nullptr);
        if (state.red.progress.wrong_way.shown) shown_at = step;
        EXPECT_FALSE(state.blue.progress.wrong_way.shown) << "standing still on the start";
    }
    ASSERT_GE(shown_at, 100) << "not before a second of it";
    // Turned round, driving the right way again.
    state.red.car.state.heading = track.start_angle;
    state.red.car.state.vel_dir = track.start_angle;
    for (int step = 0; step < 100 && state.red.progress.wrong_way.shown; ++step)
        run_race_step(state, config, in, events, nullptr);
    EXPECT_FALSE(state.red.progress.wrong_way.shown);
    // A new race forgets it.
    state.red.progress.wrong_way.shown = true;
    reset_racer(state.red, track, -1, config.body);
    EXPECT_FALSE(state.red.progress.wrong_way.shown);
}
