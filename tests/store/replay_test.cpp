// Replay test: recorded per-step controls for both cars, played through the
// race rules on a shipped track, must print exactly the expected events, lap
// times and end state. Set DUSTLAP_REGENERATE_REPLAY=1 to rewrite the expected
// file on purpose (=controls also re-records the controls from the computer
// driver); never to make a failing run pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "race/race_end.h"
#include "race/race_frame.h"
#include "race/substep.h"
#include "sim/ai_driver.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/race_effects.h"
#include "store_test_util.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kReplayWorldScale = 8;  // the start grid's spacing depends on it

struct StepControls {
    Controls red, blue;
};

std::string bits(const Controls& c) {
    return {char('0' + c.accelerate), char('0' + c.handbrake), char('0' + c.left), char('0' + c.right)};
}

bool parse_bits(const std::string& s, Controls& c) {
    if (s.size() != 4 || s.find_first_not_of("01") != std::string::npos) return false;
    c.accelerate = s[0] - '0';
    c.handbrake = s[1] - '0';
    c.left = s[2] - '0';
    c.right = s[3] - '0';
    return true;
}

// One line per run of equal steps: "<steps> <red AHLR> <blue AHLR>".
std::string format_controls(const std::vector<StepControls>& steps) {
    std::ostringstream out;
    out << "# steps red blue (accelerate handbrake left right)\n";
    for (size_t i = 0; i < steps.size();) {
        size_t j = i;
        while (j < steps.size() && bits(steps[j].red) == bits(steps[i].red) &&
               bits(steps[j].blue) == bits(steps[i].blue))
            ++j;
        out << (j - i) << ' ' << bits(steps[i].red) << ' ' << bits(steps[i].blue) << '\n';
        i = j;
    }
    return out.str();
}

bool parse_controls(const std::string& text, std::vector<StepControls>& steps) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t count = 0;
        std::string r, b;
        StepControls s;
        if (!(fields >> count >> r >> b) || !parse_bits(r, s.red) || !parse_bits(b, s.blue)) return false;
        steps.insert(steps.end(), count, s);
    }
    return true;
}

std::string shipped_track(int slot) {
    std::string prefix = std::to_string(slot) + "_";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(test_env::game_dir() + "/tracks", ec)) {
        std::string name = e.path().filename();
        if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".trk") return "tracks/" + name;
    }
    return {};
}

struct Replay {
    Track track;
    std::string track_path;
    int32_t slot = 0;
    int32_t race_laps = 2;
};

// Plays the race as the frame does (no countdown, one step per frame, 10 ms
// of wall clock per step). With `record`, the computer driver decides and its
// controls are appended to `steps`.
std::string play(const Replay& replay, std::vector<StepControls>& steps, bool record) {
    RaceState state;
    RaceSession& race = state.session;
    race.laps = replay.race_laps;
    race.no_countdown = 1;
    Racer& red = state.red;
    Racer& blue = state.blue;
    red.player = 1;
    blue.player = 2;
    red.name = "Red Rider";
    blue.name = "Blue";
    uint32_t ticks = 1000;  // the wall clock: 10 ms a frame
    RaceConfig config;
    config.substeps = substeps_per_step();
    config.track_key = replay.slot;
    config.track_path = replay.track_path;
    config.body = car_body_at_scale(kReplayWorldScale);
    config.track = &replay.track;
    reset_racer(red, replay.track, -1, config.body);
    reset_racer(blue, replay.track, +1, config.body);
    for (Racer* r : {&red, &blue}) r->progress.lap_start_ms = r->progress.race_start_ms = 0;

    // What the game prints, and the sounds it asks for: a beep per lap
    // beep, and the finish cues from the winner's finish on.
    std::string out;
    LogSink log;
    log.out = [&](const std::string& line) { out += line; };
    int beeps = 0, cues = 0;
    FrameHooks hooks;
    hooks.events = [&](RaceEvents& events) {
        carry_out_race_events(events, log);
        for (const RaceEvent& e : events) {
            if (e.kind == RaceEventKind::beep) ++beeps;
            if (e.kind == RaceEventKind::finish && e.winner) cues = 1;
        }
    };
    RaceEvents events;
    uint32_t accumulator = 0;

    uint64_t over_at = 0;
    for (size_t i = 0; record ? i < 40000 : i < steps.size(); ++i) {
        if (record) {
            if (race.race_over && !over_at) over_at = i;
            if (over_at && i >= over_at + 100) break;  // a second of game over
            steps.push_back({drive_ai(red.car, blue.car, replay.track), drive_ai(blue.car, red.car, replay.track)});
        }
        FrameDrivers drivers;
        drivers.players = [&](const RaceState&, Controls& r, Controls& b) {
            r = steps[i].red;
            b = steps[i].blue;
        };
        FrameInput input;
        input.wall_ticks = ticks;
        accumulator += kStepMs;  // one step per frame
        advance_race_frame(state, config, input, accumulator, drivers, hooks, events);
        ticks += 10;
        // The recorded races end by these two rules alone, taken after the
        // frame's step; a finished car is never faded out of its controls.
        events.clear();
        if (apply_out_of_time(state, ticks, events) > 0) hooks.events(events);
        if (race_over_due(state, ticks)) {
            end_race(race, ticks);
            out += "race over at step " + std::to_string(i) + "\n";
        }
    }

    char line[256];
    for (const Racer* r : {&red, &blue}) {
        const CarProgress& c = r->progress;
        std::snprintf(line, sizeof line, "P%d laps %d best %u last %u finish_ms %.3f at %.6f %.6f ghost %zu\n",
                      r->player, c.laps, c.best_lap_ms, c.last_lap_ms, c.finish_ms, r->car.state.x, r->car.state.y,
                      c.ghost.size());
        out += line;
    }
    std::snprintf(line, sizeof line, "winner %d over %d steps %zu beeps %d cues %d\n", race.winner, race.race_over,
                  steps.size(), beeps, cues);
    out += line;
    out += "--- best_lap_times.txt\n" + test_env::read_text(lap_records_path());
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(data_dir()))
        files.push_back(e.path().filename().string() + " " + std::to_string(fs::file_size(e.path())));
    std::sort(files.begin(), files.end());
    out += "--- data folder\n";
    for (const std::string& f : files) out += f + "\n";
    return out;
}

class ReplayTest : public store_test::DataDirTest {};

// Plays fixtures/race/replay_<name>.controls and compares with .expected.
void check_replay(const std::string& name, const Replay& replay) {
    const std::string base = test_env::fixture("race/replay_" + name);
    const char* regen = std::getenv("DUSTLAP_REGENERATE_REPLAY");
    bool record = regen && std::string(regen) == "controls";
    std::vector<StepControls> steps;
    if (!record) {
        ASSERT_TRUE(parse_controls(test_env::read_text(base + ".controls"), steps)) << base;
        ASSERT_FALSE(steps.empty()) << base << ".controls";
    }
    std::string out = play(replay, steps, record);
    if (regen) {
        if (record) {
            ASSERT_TRUE(test_env::write_text(base + ".controls", format_controls(steps)));
        }
        ASSERT_TRUE(test_env::write_text(base + ".expected", out));
        GTEST_SKIP() << "regenerated " << base << ".expected";
    }
    EXPECT_EQ(out, test_env::read_text(base + ".expected"));
}

// The built-in oval has no slot: laps are timed, nothing is stored.
TEST_F(ReplayTest, RecordedRaceOnTheBuiltInOval) {
    Replay replay;
    replay.track = make_default_track();
    check_replay("oval", replay);
}

// A shipped track in slot 1: records and ghost files are written as well.
TEST_F(ReplayTest, RecordedRaceOnTheFirstShippedTrack) {
    Replay replay;
    replay.slot = 1;
    replay.track_path = shipped_track(1);
    ASSERT_FALSE(replay.track_path.empty()) << "no shipped track in slot 1";
    ASSERT_TRUE(load_track(test_env::game_dir() + "/" + replay.track_path, replay.track));
    check_replay("slot1", replay);
}

TEST(ReplayControls, RoundTripTheRunLengthFormat) {
    std::vector<StepControls> steps(5);
    steps[2].red.accelerate = 1;
    steps[3].blue.right = 1;
    steps[4].blue.right = 1;
    std::string text = format_controls(steps);
    EXPECT_EQ(text, "# steps red blue (accelerate handbrake left right)\n2 0000 0000\n1 1000 0000\n2 0000 0001\n");
    std::vector<StepControls> back;
    ASSERT_TRUE(parse_controls(text, back));
    EXPECT_EQ(format_controls(back), text);
    EXPECT_FALSE(parse_controls("3 1000 12\n", back));
}

}  // namespace
