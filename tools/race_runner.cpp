// Plays computer-driven races without a window and prints what happened:
//   race_runner [-laps=N] [-max-steps=N] [-frame-ms=N] [-trace=STEPS]
//               [-texture=PIXELS] [-scale=N] [-no-arcade] [-no-recovery]
//               [-flying] [-jobs=N] [TRACK.trk | oval]...
// Without a track it races every .trk file in ./tracks and the built-in oval.
// The races run side by side, one process each, as many at once as there are
// processors (-jobs=N sets how many); each race's output is printed whole, in
// the order the tracks were given, and a last line sums them up.
#include "race/race_runner.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/log_sink.h"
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

struct Outcome {
    bool ok = false;
    double game_s = 0;
};

// One race with everything it prints on standard output.
Outcome race_one(const std::string& path, const RaceSetup& setup) {
    Track track;
    if (path == "oval") {
        track = make_default_track();
    } else if (!load_track(path, track)) {
        std::fprintf(stderr, "race_runner: cannot load %s\n", path.c_str());
        return {};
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
    return {r.both_finished && !r.car[0].stuck && !r.car[1].stuck, game_s};
}

// Races the tracks in child processes, at most `jobs` at a time, and prints
// each one's output whole and in the order the tracks were given. Processes
// rather than threads, because the race events log straight to standard
// output as they happen. A new race starts as soon as any race is over, so a
// long race early in the list does not hold the others up.
void race_in_children(const std::vector<std::string>& tracks, const RaceSetup& setup, int jobs,
                      std::vector<Outcome>& outcomes) {
    struct Child {
        pid_t pid = 0;
        std::FILE* out = nullptr;
        std::FILE* result = nullptr;
        bool done = false;
    };
    const size_t n = tracks.size();
    std::vector<Child> children(n);
    size_t next = 0, printed = 0;
    int running = 0;
    std::fflush(stdout);

    auto print_ready = [&] {
        for (; printed < n && children[printed].done; ++printed) {
            Child& c = children[printed];
            if (!c.out) continue;  // raced here, straight to standard output
            std::rewind(c.out);
            char buffer[4096];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, c.out)) > 0) std::fwrite(buffer, 1, got, stdout);
            std::fclose(c.out);
            c.out = nullptr;
            std::fflush(stdout);
        }
    };
    auto collect = [&](size_t i, bool ok) {
        Child& c = children[i];
        Outcome o;
        std::rewind(c.result);
        if (std::fscanf(c.result, "%lf", &o.game_s) != 1) o.game_s = 0;
        o.ok = ok;
        outcomes[i] = o;
        std::fclose(c.result);
        c.result = nullptr;
        c.pid = 0;
        c.done = true;
        --running;
    };
    // Waits for one child; false when there is none left to wait for.
    auto wait_one = [&] {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) return true;
            for (size_t i = 0; i < n; ++i)  // lost track of them: count them as failed
                if (children[i].pid > 0) collect(i, false);
            return false;
        }
        for (size_t i = 0; i < n; ++i)
            if (children[i].pid == pid) collect(i, WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return true;
    };
    // Without a file or a process to race in, the race is run here, once
    // every race before it has been printed, so the order still holds.
    auto race_here = [&](size_t i) {
        while (running > 0 && wait_one()) {
        }
        print_ready();
        outcomes[i] = race_one(tracks[i], setup);
        children[i].done = true;
    };
    auto start = [&](size_t i) {
        Child& c = children[i];
        c.out = std::tmpfile();
        c.result = std::tmpfile();
        if (c.out && c.result) {
            c.pid = fork();
            if (c.pid == 0) {
                dup2(fileno(c.out), STDOUT_FILENO);
                Outcome o = race_one(tracks[i], setup);
                std::fprintf(c.result, "%.17g\n", o.game_s);
                std::fflush(c.result);
                std::fflush(stdout);
                _exit(o.ok ? 0 : 1);
            }
            if (c.pid > 0) {
                ++running;
                return;
            }
        }
        for (std::FILE** f : {&c.out, &c.result})
            if (*f) {
                std::fclose(*f);
                *f = nullptr;
            }
        c.pid = 0;
        race_here(i);
    };

    while (printed < n) {
        while (running < jobs && next < n) start(next++);
        print_ready();
        if (running > 0 && wait_one()) print_ready();
    }
}

}  // namespace

int main(int argc, char** argv) {
    RaceSetup setup;
    // The race's event lines, as the game prints them, as they happen.
    setup.log = stdio_log_sink();
    std::vector<std::string> tracks;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
                int player = 0;
                for (const Car* c : {&red, &blue})
                    std::printf("  P%d x %.2f y %.2f speed %.3f heading %.2f drive %.3f%s", ++player, c->state.x,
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
        } else if (std::strncmp(a, "-jobs=", 6) == 0 && parse_number(a + 6, 1, 256, v)) {
            jobs = static_cast<int>(v);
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

    // Each race loads its track and builds its maps afresh, some 15 MB.
    // Left to itself the allocator hands such blocks back to the system when
    // a race ends, and the next race pays a page fault for every 4 KiB of
    // them again; kept in the heap, they are simply reused.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    const auto begin = std::chrono::steady_clock::now();
    std::vector<Outcome> outcomes(tracks.size());
    if (jobs <= 1 || tracks.size() <= 1) {
        for (size_t i = 0; i < tracks.size(); ++i) outcomes[i] = race_one(tracks[i], setup);
    } else {
        race_in_children(tracks, setup, jobs, outcomes);
    }
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    int failures = 0;
    double game_s = 0;
    for (const Outcome& o : outcomes) {
        failures += o.ok ? 0 : 1;
        game_s += o.game_s;
    }
    if (tracks.size() > 1)
        std::printf("all %zu races: %.2f game s in %.3f wall s (%.0f game s per wall s, %d at once)\n", tracks.size(),
                    game_s, wall_s, wall_s > 0 ? game_s / wall_s : 0.0,
                    std::max(1, std::min<int>(jobs, int(tracks.size()))));
    return failures == 0 ? 0 : 1;
}
