// Cost of the per-substep driving work and of loading tracks with their maps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sim/car_physics.h"
#include "sim/collisions.h"
#include "track/road_maps.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace {

// One car's substep as the race rules run it: ground, tap rule, physics, wall test.
void BM_CarSubstep(benchmark::State& state) {
    Track track = make_default_track();
    Car car;
    reset_car(car, track, -1, car_body_at_scale(18));
    car.controls.accelerate = 1;
    long n = 0;
    for (auto _ : state) {
        // steer in a slow weave so the car stays on the ring
        car.controls.left = (n / 4000) % 2;
        car.controls.right = !car.controls.left;
        CarState saved = car.state;
        Surface s = surface_at(track, car.state.x, car.state.y);
        car.rumble = s.rumble;
        Controls c = effective_controls(car);
        step_car(car, c, s.resistance);
        if (is_off_track(car, track)) car.state = saved;
        benchmark::DoNotOptimize(car.state);
        ++n;
    }
}
BENCHMARK(BM_CarSubstep);

void BM_LoadLargestShippedTrack(benchmark::State& state) {
    // all nine are 1250 x 800; pine sweepers has the most road for the maps to cover
    const std::string path = std::string(DUSTLAP_GAME_DIR) + "/tracks/6_pine_sweepers.trk";
    for (auto _ : state) {
        Track t;
        if (!load_track(path, t)) state.SkipWithError("cannot load the track");
        benchmark::DoNotOptimize(t.progress.data());
    }
    state.SetLabel("1250 x 800, 444k road cells");
}
BENCHMARK(BM_LoadLargestShippedTrack)->Unit(benchmark::kMillisecond);

// Each of the three maps alone, on one thread, for the track above.
void BM_RoadMapOfLargestShippedTrack(benchmark::State& state) {
    Track t;
    if (!load_track(std::string(DUSTLAP_GAME_DIR) + "/tracks/6_pine_sweepers.trk", t)) {
        state.SkipWithError("cannot load the track");
        return;
    }
    static void (*const kBuild[])(Track&) = {build_road_distance, build_progress, build_wall_clearance};
    static const char* const kName[] = {"road distance", "lap progress", "wall clearance"};
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state) {
        kBuild[which](t);
        benchmark::ClobberMemory();
    }
    state.SetLabel(kName[which]);
}
BENCHMARK(BM_RoadMapOfLargestShippedTrack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A 2000 x 2000 ring: a wide road round a grass middle, kerbs outside.
std::string write_generated_track() {
    const int n = 2000;
    std::string text = std::to_string(n) + " " + std::to_string(n) + "\n";
    for (int r = 0; r < n; ++r) {
        std::string row(n, 'g');
        for (int c = 0; c < n; ++c) {
            int edge = std::min(std::min(r, c), std::min(n - 1 - r, n - 1 - c));
            if (edge >= 10 && edge < 200)
                row[c] = '.';
            else if (edge >= 7 && edge < 10)
                row[c] = ((r + c) / 6) % 2 ? 'r' : 'w';
        }
        if (r >= 10 && r < 200) row[1000] = '!';
        if (r == 100) row[980] = '*';
        text += row + "\n";
    }
    std::string path = (std::filesystem::temp_directory_path() / "dustlap_bench_track_2000.trk").string();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

void BM_LoadGenerated2000(benchmark::State& state) {
    const std::string path = write_generated_track();
    for (auto _ : state) {
        Track t;
        if (!load_track(path, t)) state.SkipWithError("cannot load the track");
        benchmark::DoNotOptimize(t.progress.data());
    }
    std::remove(path.c_str());
    state.SetLabel("2000 x 2000");
}
BENCHMARK(BM_LoadGenerated2000)->Unit(benchmark::kMillisecond);

}  // namespace
