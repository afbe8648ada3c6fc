// Ten-lap races of two computer cars on every shipped track and the oval, at
// the frame lengths the game meets most (100, 60, 59, 50, 30 and 20 frames a
// second): every race ends with both cars across the line, the second within
// the 20 s the race rules give it. Under the sanitizers (an unoptimised build,
// tens of times slower) two frame lengths stand for the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "race/race_runner.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
const std::vector<uint32_t> kFrames = {16, 50};
#else
const std::vector<uint32_t> kFrames = {10, 16, 17, 20, 33, 50};
#endif

std::vector<std::pair<std::string, Track>> race_tracks() {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test_env::game_dir() + "/tracks", ec))
        if (e.path().extension() == ".trk") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, Track>> out;
    for (const std::string& p : paths) {
        Track t;
        if (load_track(p, t)) out.emplace_back(std::filesystem::path(p).filename().string(), std::move(t));
    }
    out.emplace_back("built-in oval", make_default_track());
    return out;
}

// Every race ends with both across the line, and a car going round the
// right way (backing off a wall included) never sees the wrong-way sign.
void expect_both_finish(const RaceResult& r) {
    EXPECT_TRUE(r.both_finished);
    for (const CarRaceResult& c : r.car) {
        EXPECT_TRUE(c.finished);
        EXPECT_FALSE(c.out_of_time);
        EXPECT_FALSE(c.stuck);
        EXPECT_EQ(c.wrong_way_steps, 0);
    }
}

TEST(RaceFinish, EveryRaceOfTwoComputerCarsEndsWithBothAcrossTheLine) {
    const auto tracks = race_tracks();
    ASSERT_GE(tracks.size(), 2u);
    for (const auto& [name, track] : tracks)
        for (uint32_t frame_ms : kFrames) {
            SCOPED_TRACE(name + ", frames of " + std::to_string(frame_ms) + " ms");
            RaceSetup setup;
            setup.laps = 10;
            setup.frame_ms = frame_ms;
            expect_both_finish(run_race(track, setup));
        }
}

// From the flying start the cars begin behind the line at speed zero and
// their clocks run from the first crossing.
TEST(RaceFinish, FromTheFlyingStartToo) {
    for (const auto& [name, track] : race_tracks())
        for (uint32_t frame_ms : kFrames) {
            SCOPED_TRACE(name + ", frames of " + std::to_string(frame_ms) + " ms");
            RaceSetup setup;
            setup.laps = 10;
            setup.frame_ms = frame_ms;
            setup.flying_start = true;
            expect_both_finish(run_race(track, setup));
        }
}

}  // namespace
