// A player's own track from end to end: built from a course file by the game
// itself (-build-track), raced headless by two computer drivers to the
// finish, and the named players' best laps kept under the new track, apart
// from every shipped slot, with ghosts the next race start loads and a place
// in the high-score report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/log_sink.h"
#include "race/race_runner.h"
#include "report/highscore_pdf.h"
#include "store/best_ever_ghost.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/race_effects.h"
#include "test_env.h"
#include "track/own_tracks.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

// A quick circuit: a long straight, a hairpin at each end, an S on the way back.
const char kCourse[] =
    "size 1300 800\ntheme dunes\nsurface sand\nroad 64\n"
    "corner 150 150 90\ncorner 1150 150 90\ncorner 1150 650 100\ncorner 750 650 80\n"
    "corner 600 430 70\ncorner 450 650 80\ncorner 150 650 100\ngoal 0 0.3\n";

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    if (status != 0) out += "exit status " + std::to_string(status) + "\n";
    return out;
}

// The tests of one process share its data folder: this one leaves it as it
// found it.
class OwnTrackRace : public ::testing::Test {
  protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(own_tracks_dir(), ec);
        fs::remove(lap_records_path(), ec);
        for (const char* name : {"Kiro", "Vesna"}) fs::remove(data_path(std::string(name) + ".Dune_Run.own.trace"), ec);
    }
};

TEST_F(OwnTrackRace, BuiltByTheGameRacedToTheFinishAndKeptUnderItsName) {
    const std::string course = test_env::work_dir() + "/Dune Run.course";
    ASSERT_TRUE(test_env::write_text(course, kCourse));
    const std::string said = run("'" + test_env::game_dir() + "/dustlap' '-build-track=" + course + "' 2>&1");
    const std::string grid = own_tracks_dir() + "Dune_Run.trk";
    EXPECT_NE(said.find("wrote " + grid + "\n"), std::string::npos) << said;

    const std::vector<OwnTrack> own = scan_own_tracks(own_tracks_dir());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].name, "Dune_Run");
    EXPECT_EQ(own[0].path, grid);
    Track track;
    ASSERT_TRUE(load_track(own[0].path, track));

    const TrackKey key = TrackKey::own_track(own[0].name);
    RaceSetup setup;
    setup.laps = 2;
    setup.arcade = false;  // records are kept only outside the arcade modes
    setup.red_name = "Kiro";
    setup.blue_name = "Vesna";
    setup.track_key = key;
    setup.track_path = own[0].path;
    const LogSink quiet;
    setup.events = [&quiet](RaceEvents& events) { carry_out_race_events(events, quiet); };
    const RaceResult result = run_race(track, setup);
    ASSERT_TRUE(result.both_finished);
    EXPECT_FALSE(result.car[0].stuck || result.car[1].stuck);
    EXPECT_EQ(result.car[0].laps, 2);
    EXPECT_EQ(result.car[1].laps, 2);

    // Each player's best lap under the track's own key, and no slot's.
    LapRecords records;
    ASSERT_TRUE(load(records));
    for (const char* name : {"Kiro", "Vesna"}) {
        ASSERT_EQ(records[name].size(), 1u) << name;
        const auto entry = records[name].find(key);
        ASSERT_NE(entry, records[name].end()) << name;
        const CarRaceResult& car = result.car[std::string(name) == "Kiro" ? 0 : 1];
        const uint32_t best = std::min(car.lap_ms[0], car.lap_ms[1]);
        EXPECT_NEAR(entry->second.seconds, best / 1000.0, 0.0005) << name;
        EXPECT_EQ(entry->second.trace, std::string(name) + ".Dune_Run.own.trace");
        // the ghost is there for the next race start on this track
        EXPECT_FALSE(load_best_ever_ghost(name, key).samples.empty()) << name;
    }
    EXPECT_NE(test_env::read_text(lap_records_path()).find("own Dune_Run: "), std::string::npos);
    const TrackRecords summary = track_records();
    ASSERT_EQ(summary.by_track.count(key), 1u);

    // and in the report, under the track's title
    testing::internal::CaptureStdout();
    const bool wrote = write_highscore_pdf("Kiro", test_env::work_dir() + "/kiro.pdf");
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(wrote);
    EXPECT_NE(line.find("(1 track)"), std::string::npos) << line;
    EXPECT_NE(test_env::read_text(test_env::work_dir() + "/kiro.pdf").find("(Dune Run)"), std::string::npos);
}

}  // namespace
