// Plays computer-driven races without a window and prints what happened:
//   race_runner [-laps=N] [-max-steps=N] [-frame-ms=N] [-trace=STEPS]
//               [-texture=PIXELS] [-scale=N] [-no-arcade] [-no-recovery]
//               [-flying] [TRACK.trk | oval]...
// Without a track it races every .trk file in ./tracks and the built-in oval.
#include "race/race_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "track/track_loader.h"

namespace {

bool parse_number(const char* text, long long min, long long max, long long& out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

void print_car(const char* name, const CarRaceResult& c) {
    std::printf("  %s: %d laps", name, c.laps);
    if (c.finished)
        std::printf(", %s %s in %.3f s", c.place == 1 ? "1st" : "2nd", c.out_of_time ? "(out of time)" : "finished",
                    c.race_ms / 1000.0);
    else
        std::printf(", not finished");
    std::printf(", wall hits %d, take-overs %d%s\n    laps:", c.wall_hits, c.takeovers, c.stuck ? ", STUCK" : "");
    for (uint32_t ms : c.lap_ms) std::printf(" %u.%03u", ms / 1000, ms % 1000);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    RaceSetup setup;
    std::vector<std::string> tracks;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        long long v = 0;
        if (std::strncmp(a, "-laps=", 6) == 0 && parse_number(a + 6, 1, 99, v)) {
            setup.laps = static_cast<int32_t>(v);
        } else if (std::strncmp(a, "-max-steps=", 11) == 0 && parse_number(a + 11, 1, 1000000000LL, v)) {
            setup.max_steps = static_cast<uint64_t>(v);
        } else if (std::strncmp(a, "-frame-ms=", 10) == 0 && parse_number(a + 10, 1, 200, v)) {
            setup.frame_ms = static_cast<uint32_t>(v);
        } else if (std::strncmp(a, "-trace=", 7) == 0 && parse_number(a + 7, 1, 1000000, v)) {
            // Both cars' states every N steps, to see where a driver goes wrong.
            const uint64_t every = static_cast<uint64_t>(v);
            setup.on_step = [every](uint64_t step, const Car& red, const Car& blue) {
                if (step % every != 0) return;
                std::printf("step %llu", static_cast<unsigned long long>(step));
                for (const Car* c : {&red, &blue})
                    std::printf("  P%d x %.2f y %.2f speed %.3f heading %.2f drive %.3f%s", c->player, c->state.x,
                                c->state.y, c->state.speed, c->state.heading, c->state.drive,
                                c->state.drifting ? " drift" : "");
                std::printf("\n");
            };
        } else if (std::strncmp(a, "-texture=", 9) == 0 && parse_number(a + 9, 1, 1 << 20, v)) {
            setup.max_texture = static_cast<int32_t>(v);
        } else if (std::strncmp(a, "-scale=", 7) == 0 && parse_number(a + 7, 1, 1000, v)) {
            setup.world_scale = static_cast<int32_t>(v);
        } else if (std::strcmp(a, "-no-arcade") == 0) {
            setup.arcade = false;
        } else if (std::strcmp(a, "-no-recovery") == 0) {
            setup.recovery = false;
        } else if (std::strcmp(a, "-flying") == 0) {
            setup.flying_start = true;
        } else if (a[0] == '-') {
            std::fprintf(stderr, "race_runner: unrecognised argument %s\n", a);
            return 2;
        } else {
            tracks.push_back(a);
        }
    }
    if (tracks.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("tracks", ec))
            if (e.path().extension() == ".trk") tracks.push_back(e.path().string());
        std::sort(tracks.begin(), tracks.end());
        tracks.push_back("oval");
    }

    int failures = 0;
    for (const std::string& path : tracks) {
        Track track;
        if (path == "oval") {
            track = make_default_track();
        } else if (!load_track(path, track)) {
            std::fprintf(stderr, "race_runner: cannot load %s\n", path.c_str());
            ++failures;
            continue;
        }
        auto begin = std::chrono::steady_clock::now();
        RaceResult r = run_race(track, setup);
        double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        double game_s = static_cast<double>(r.steps) / 100.0;
        std::printf("%s: %d laps, %llu steps (%.2f game s in %.3f wall s), winner P%d\n", path.c_str(), setup.laps,
                    static_cast<unsigned long long>(r.steps), game_s, wall_s, r.winner);
        print_car("P1 red", r.car[0]);
        print_car("P2 blue", r.car[1]);
        std::fflush(stdout);
        bool ok = r.both_finished && !r.car[0].stuck && !r.car[1].stuck;
        if (!ok) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
