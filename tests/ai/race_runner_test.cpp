#include "race/race_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "race/race_frame.h"
#include "race/substep.h"
#include "sim/world_scale.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

std::vector<std::string> shipped_tracks() {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test_env::game_dir() + "/tracks", ec))
        if (e.path().extension() == ".trk") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Both cars got round to the end of the race: the winner drove all the laps,
// the other finished at its next crossing of the line (a car a lap down has
// one lap fewer), and neither was stuck or ran out of time.
void expect_raced(const std::string& name, const RaceResult& r, int32_t laps) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(r.both_finished);
    for (int k = 0; k < 2; ++k) {
        const CarRaceResult& c = r.car[k];
        SCOPED_TRACE(k == 0 ? "red" : "blue");
        EXPECT_FALSE(c.stuck);
        EXPECT_FALSE(c.out_of_time);
        EXPECT_GE(c.laps, laps - 1);
        EXPECT_EQ(c.lap_ms.size(), static_cast<size_t>(c.laps));
        for (uint32_t ms : c.lap_ms) EXPECT_GT(ms, 0u);
    }
    const int w = r.winner - 1;
    ASSERT_TRUE(w == 0 || w == 1);
    EXPECT_EQ(r.car[w].laps, laps);
    EXPECT_EQ(r.car[w].place, 1);
    EXPECT_EQ(r.car[1 - w].place, 2);
    EXPECT_LE(r.car[w].race_ms, r.car[1 - w].race_ms);
}

// No lap much shorter than the car's usual one: a car that found a way to
// skip part of the route would post one.
void expect_no_short_lap(const std::string& name, const RaceResult& r) {
    for (int k = 0; k < 2; ++k) {
        std::vector<uint32_t> laps = r.car[k].lap_ms;
        if (laps.empty()) continue;
        std::sort(laps.begin(), laps.end());
        const uint32_t median = laps[laps.size() / 2];
        for (uint32_t ms : r.car[k].lap_ms)
            EXPECT_GE(ms, median * 0.85) << name << (k == 0 ? " red" : " blue") << " median " << median;
    }
}

TEST(RaceRunner, EveryShippedTrackIsRaceableByTheComputer) {
    const std::vector<std::string> paths = shipped_tracks();
    EXPECT_EQ(paths.size(), 9u) << "the game ships nine tracks";
    for (const std::string& path : paths) {
        Track track;
        ASSERT_TRUE(load_track(path, track)) << path;
        const RaceResult r = run_race(track, RaceSetup{});
        expect_raced(path, r, 3);
        expect_no_short_lap(path, r);
    }
    expect_raced("built-in oval", run_race(make_default_track(), RaceSetup{}), 3);
}

Controls parked(const Car&, const Car&, const Track&) {
    return Controls{};
}

TEST(RaceRunner, AParkedCarIsStuckAndRunsOutOfTimeAfterTheWinner) {
    Track oval = make_default_track();
    RaceSetup setup;
    setup.blue = parked;
    // The computer rams the parked car while chasing it and the walls bounce
    // it about for a while; it comes to rest well before the 20 s run out.
    setup.stuck_seconds = 5;
    RaceResult r = run_race(oval, setup);
    ASSERT_TRUE(r.car[0].finished);
    EXPECT_EQ(r.winner, 1);
    EXPECT_EQ(r.car[0].laps, 3);
    EXPECT_FALSE(r.car[0].stuck);

    const CarRaceResult& blue = r.car[1];
    EXPECT_TRUE(blue.finished);
    EXPECT_TRUE(blue.out_of_time);
    EXPECT_TRUE(blue.stuck);
    EXPECT_EQ(blue.laps, 0);
    EXPECT_EQ(blue.place, 2);
    // Ended by the 20 s rule, counted in wall-clock frames of 10 ms: 2001
    // frames after the frame in which the winner finished.
    EXPECT_NEAR(blue.race_ms - r.car[0].race_ms, 20000, 20);
}

TEST(RaceRunner, StopsAtTheStepLimitWhenNobodyFinishes) {
    Track oval = make_default_track();
    RaceSetup setup;
    setup.red = setup.blue = parked;
    setup.max_steps = 2000;
    RaceResult r = run_race(oval, setup);
    EXPECT_EQ(r.steps, 2000u);
    EXPECT_FALSE(r.both_finished);
    EXPECT_EQ(r.winner, 0);
    for (const CarRaceResult& c : r.car) {
        EXPECT_FALSE(c.finished);
        EXPECT_TRUE(c.stuck);
        EXPECT_EQ(c.place, 0);
        EXPECT_EQ(c.wall_hits, 0);
    }
}

TEST(RaceRunner, IsRepeatable) {
    Track oval = make_default_track();
    RaceResult a = run_race(oval, RaceSetup{});
    RaceResult b = run_race(oval, RaceSetup{});
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.car[0].lap_ms, b.car[0].lap_ms);
    EXPECT_EQ(a.car[1].lap_ms, b.car[1].lap_ms);

    // Decisions once per frame: frames of two steps play another race.
    RaceSetup long_frames;
    long_frames.frame_ms = 20;
    RaceResult c = run_race(oval, long_frames);
    EXPECT_NE(c.car[0].lap_ms, a.car[0].lap_ms);
}

TEST(RaceRunner, WithoutArcadeContactTheCarsAlsoGetRound) {
    RaceSetup setup;
    setup.arcade = false;
    expect_raced("no contact", run_race(make_default_track(), setup), 3);
}

}  // namespace

namespace {

// A race is saved by copying its state and put back by assigning it: the
// same steps from the same state, the computer drivers' memory included,
// come out the same, as a race replayed from a confirmed step must.
TEST(RaceState, ARestoredRaceRunsAsTheSavedOneDid) {
    const Track oval = make_default_track();
    RaceConfig config;
    config.track = &oval;
    config.substeps = substeps_per_step();
    config.arcade = true;
    config.body = car_body_at_scale(world_scale_for_size(16384, 16384, oval.width, oval.height));
    RaceState race;
    race.red.player = 1;
    race.blue.player = 2;
    reset_racer(race.red, oval, -1, config.body);
    reset_racer(race.blue, oval, +1, config.body);
    race.session.laps = 3;
    FrameDrivers computer;
    computer.red_ai = computer.blue_ai = true;
    RaceEvents events;
    uint32_t ticks = 1000;
    // Frames of 33 ms: several steps on one decision, and contact between
    // the cars at the start.
    auto frames = [&](RaceState& state, int n, uint32_t& accumulator) {
        std::vector<CarState> seen;
        for (int f = 0; f < n; ++f) {
            ticks += 33;
            accumulator += 33;
            FrameInput input;
            input.wall_ticks = ticks;
            advance_race_frame(state, config, input, accumulator, computer, FrameHooks{}, events);
            seen.push_back(state.red.car.state);
            seen.push_back(state.blue.car.state);
        }
        return seen;
    };
    uint32_t acc = 0;
    frames(race, 200, acc);  // away from the start
    const RaceState saved = race;
    const uint32_t saved_ticks = ticks, saved_acc = acc;
    const std::vector<CarState> first = frames(race, 300, acc);
    race = saved;
    ticks = saved_ticks;
    acc = saved_acc;
    const std::vector<CarState> again = frames(race, 300, acc);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(std::memcmp(&first[i], &again[i], sizeof(CarState)), 0) << "frame " << i / 2;
    }
    EXPECT_GT(saved.red.ai.last_ms, 0u) << "the drivers' memory is part of what was saved";
}

}  // namespace
