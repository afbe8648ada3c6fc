// Whole computer-driven races on every shipped track and the oval must come out
// the same to the last bit: every step's controls and car states are folded
// into a fingerprint, printed with the lap times and placings, and compared
// with fixtures/race/runner_fingerprints.expected. Speed-ups of the driver, the
// ray cast or the physics must leave this file untouched. Set
// DUSTLAP_REGENERATE_RUNNER=1 to rewrite it on purpose (a deliberate change of
// behaviour), never to make a failing run pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "race/race_runner.h"
#include "test_env.h"
#include "track/track_loader.h"

namespace {

struct Fingerprint {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    void add(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    void add(double v) { add(&v, sizeof v); }
    void add(const Car& c) {
        const CarState& s = c.state;
        for (double v : {s.x, s.y, s.speed, s.heading, s.vel_dir, s.drive}) add(v);
        const unsigned char flags[6] = {s.drifting,           s.wall_flag,     c.controls.accelerate,
                                        c.controls.handbrake, c.controls.left, c.controls.right};
        add(flags, sizeof flags);
    }
};

std::string describe_result(const std::string& name, const RaceSetup& setup, const RaceResult& r,
                            const Fingerprint& fp) {
    char line[256];
    std::snprintf(line, sizeof line, "%s frame %u%s: %llu steps, winner P%d, states %016llx\n", name.c_str(),
                  setup.frame_ms, setup.flying_start ? " flying" : "", static_cast<unsigned long long>(r.steps),
                  r.winner, static_cast<unsigned long long>(fp.h));
    std::string out = line;
    for (int k = 0; k < 2; ++k) {
        const CarRaceResult& c = r.car[k];
        std::snprintf(line, sizeof line, "  P%d laps %d place %d race_ms %.3f walls %d takeovers %d%s%s:", k + 1,
                      c.laps, c.place, c.race_ms, c.wall_hits, c.takeovers, c.stuck ? " stuck" : "",
                      c.out_of_time ? " out-of-time" : "");
        out += line;
        for (uint32_t ms : c.lap_ms) out += " " + std::to_string(ms);
        out += "\n";
    }
    return out;
}

// The setup with every step's cars folded into `fp`.
RaceSetup fingerprinted(const RaceSetup& base, Fingerprint& fp) {
    RaceSetup setup = base;
    setup.on_step = [&fp](uint64_t, const Car& red, const Car& blue) {
        fp.add(red);
        fp.add(blue);
    };
    return setup;
}

std::string describe(const std::string& name, const Track& track, const RaceSetup& base) {
    Fingerprint fp;
    const RaceSetup setup = fingerprinted(base, fp);
    return describe_result(name, setup, run_race(track, setup), fp);
}

// The game's usual frame, and a long frame (several steps per decision)
// from the flying start, which also brings in the recovery layer's paths.
RaceSetup usual_frames() {
    return RaceSetup{};
}
RaceSetup long_frames() {
    RaceSetup setup;
    setup.frame_ms = 33;
    setup.flying_start = true;
    return setup;
}

std::vector<std::string> shipped_track_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(test_env::game_dir() + "/tracks", ec))
        if (e.path().extension() == ".trk") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RaceRunnerFingerprint, EveryShippedTrackRacesTheSameToTheBit) {
    std::vector<std::string> names = shipped_track_names();
    ASSERT_FALSE(names.empty());
    names.push_back("oval");
    const RaceSetup usual = usual_frames(), longer = long_frames();

    std::string out;
    for (const std::string& name : names) {
        Track track;
        if (name == "oval") {
            track = make_default_track();
        } else if (!load_track(test_env::game_dir() + "/tracks/" + name, track)) {
            out += name + ": cannot load\n";
            continue;
        }
        for (const RaceSetup* setup : {&usual, &longer}) out += describe(name, track, *setup);
    }

    const std::string path = test_env::fixture("race/runner_fingerprints.expected");
    if (const char* regen = std::getenv("DUSTLAP_REGENERATE_RUNNER"); regen && std::strcmp(regen, "1") == 0) {
        ASSERT_TRUE(test_env::write_text(path, out));
        GTEST_SKIP() << "regenerated " << path;
    }
    EXPECT_EQ(out, test_env::read_text(path));
}

// Each race keeps its own clock and state, so races played side by side in
// one process, a frame of one and then a frame of another, come out as each
// does alone: the same lines as in the fixture. On the oval from the flying
// start the winner finishes two seconds ahead, so its fade (by the wall
// clock) shapes the rest of the race: a clock shared between the races would
// show there.
TEST(RaceRunnerFingerprint, RacesInterleavedInOneProcessRaceAsAlone) {
    const std::vector<std::string> names = shipped_track_names();
    ASSERT_FALSE(names.empty());
    Track first, oval = make_default_track();
    ASSERT_TRUE(load_track(test_env::game_dir() + "/tracks/" + names[0], first));
    struct Side {
        std::string name;
        const Track* track;
        RaceSetup base;
        Fingerprint fp;
    };
    Side sides[3] = {{"oval", &oval, long_frames(), {}},
                     {names[0], &first, usual_frames(), {}},
                     {"oval", &oval, usual_frames(), {}}};
    std::vector<RaceSetup> setups;
    for (Side& side : sides) setups.push_back(fingerprinted(side.base, side.fp));
    RaceRun a(*sides[0].track, setups[0]), b(*sides[1].track, setups[1]), c(*sides[2].track, setups[2]);
    RaceRun* runs[3] = {&a, &b, &c};
    for (bool any = true; any;) {
        any = false;
        for (RaceRun* run : runs)
            if (!run->done()) {
                run->frame();
                any = true;
            }
    }
    const std::string expected = test_env::read_text(test_env::fixture("race/runner_fingerprints.expected"));
    for (int k = 0; k < 3; ++k) {
        const std::string block = describe_result(sides[k].name, setups[k], runs[k]->result(), sides[k].fp);
        EXPECT_NE(expected.find(block), std::string::npos) << block;
    }
}

}  // namespace
