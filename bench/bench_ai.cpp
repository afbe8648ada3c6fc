// Cost of one computer-driver decision, and how fast the headless runner plays
// a 3-lap race between two computer cars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "race/race_runner.h"
#include "sim/ai_driver.h"
#include "track/track_loader.h"

namespace {

// A decision at full look-ahead (450 cells) on the oval's top straight, the
// other car close ahead so the chase ray is cast too.
void BM_DriveAiDecision(benchmark::State& state) {
    Track track = make_default_track();
    Car car, other;
    car.state.x = 40.5;
    car.state.y = 20.5;
    car.state.heading = std::atan2(0.0, -1.0);
    car.state.speed = 0.5;
    other.state.x = 30.5;
    other.state.y = 21.5;
    for (auto _ : state) {
        Controls c = drive_ai(car, other, track);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_DriveAiDecision)->Unit(benchmark::kMicrosecond);

// Game seconds simulated per wall second for a 3-lap race of two computer
// cars in arcade mode, on the built-in oval and on a shipped track.
void run_races(benchmark::State& state, const Track& track) {
    RaceSetup setup;
    double game_s = 0;
    for (auto _ : state) {
        RaceResult r = run_race(track, setup);
        game_s += static_cast<double>(r.steps) / 100.0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["game_s_per_wall_s"] = benchmark::Counter(game_s, benchmark::Counter::kIsRate);
}

void BM_RaceRunnerOval(benchmark::State& state) {
    run_races(state, make_default_track());
}
BENCHMARK(BM_RaceRunnerOval)->Unit(benchmark::kMillisecond);

void race_shipped(benchmark::State& state, const char* file) {
    Track track;
    if (!load_track(std::string(DUSTLAP_GAME_DIR) + "/tracks/" + file, track)) {
        state.SkipWithError("track not found in the game folder");
        return;
    }
    run_races(state, track);
}
void BM_RaceRunnerMeadowLoop(benchmark::State& state) {
    race_shipped(state, "1_meadow_loop.trk");
}
BENCHMARK(BM_RaceRunnerMeadowLoop)->Unit(benchmark::kMillisecond);
void BM_RaceRunnerGrandPlateau(benchmark::State& state) {
    race_shipped(state, "9_grand_plateau.trk");
}
BENCHMARK(BM_RaceRunnerGrandPlateau)->Unit(benchmark::kMillisecond);

// The cars' states along the first 3000 steps of a race on a shipped track,
// so the ray casts and decisions below meet the ground a race meets.
struct RaceStates {
    Track track;
    std::vector<CarState> red, blue;
    bool ok = false;
};
const RaceStates& race_states() {
    static const RaceStates states = [] {
        RaceStates s;
        s.ok = load_track(std::string(DUSTLAP_GAME_DIR) + "/tracks/9_grand_plateau.trk", s.track);
        if (!s.ok) return s;
        RaceSetup setup;
        setup.max_steps = 3000;
        setup.on_step = [&s](uint64_t, const Car& red, const Car& blue) {
            s.red.push_back(red.state);
            s.blue.push_back(blue.state);
        };
        run_race(s.track, setup);
        return s;
    }();
    return states;
}

// The driver's fan of fifteen rays at full look-ahead from race positions.
void BM_CastRayFan(benchmark::State& state) {
    const RaceStates& s = race_states();
    if (!s.ok) {
        state.SkipWithError("track not found in the game folder");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        const CarState& c = s.red[i];
        double sum = 0;
        for (int k = -7; k <= 7; ++k) sum += cast_ray(s.track, c.x, c.y, c.heading + k / 7.0, 450);
        benchmark::DoNotOptimize(sum);
        if (++i == s.red.size()) i = 0;
    }
}
BENCHMARK(BM_CastRayFan)->Unit(benchmark::kMicrosecond);

// One decision from race positions (both cars' states of the same step).
void BM_DecideAiRace(benchmark::State& state) {
    const RaceStates& s = race_states();
    if (!s.ok) {
        state.SkipWithError("track not found in the game folder");
        return;
    }
    Car car, other;
    size_t i = 0;
    for (auto _ : state) {
        car.state = s.red[i];
        other.state = s.blue[i];
        AiDecision d = decide_ai(car, other, s.track);
        benchmark::DoNotOptimize(d);
        if (++i == s.red.size()) i = 0;
    }
}
BENCHMARK(BM_DecideAiRace)->Unit(benchmark::kMicrosecond);

}  // namespace
