// What a network race costs a frame: going back to the confirmed race and
// running 20 steps again (200 ms of guesses, the most a frame may simulate),
// midway through a lap on a shipped track, with and without car contact.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "net/net_race.h"
#include "sim/ai_driver.h"
#include "sim/car_body.h"
#include "track/track_loader.h"

namespace {

constexpr uint32_t kRerunSteps = 20;

bool first_shipped_track(Track& track) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(DUSTLAP_GAME_DIR) + "/tracks", ec))
        if (e.path().extension() == ".trk") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return !files.empty() && load_track(files[0], track);
}

void BM_NetRerun20Steps(benchmark::State& state) {
    Track track;
    if (!first_shipped_track(track)) {
        state.SkipWithError("no shipped track");
        return;
    }
    RaceConfig config;
    config.track = &track;
    config.track_key = 1;
    config.track_path = "tracks/1_bench.trk";
    config.arcade = state.range(0) != 0;
    config.substeps = 10;
    config.body = car_body_at_scale(8);
    NetRace race;
    start_net_race(race, config, net_race_start_state(config, 0, true, "Tovan", "Rasmo"), 0, false);
    // Twenty seconds of practice, the other side's inputs always 20 steps
    // behind: the confirmed race holds a long lap recording by then.
    std::vector<Controls> late;
    for (uint32_t frame = 0; frame < 1000; ++frame) {
        const Controls red = drive_ai(race.current.red.car, race.current.blue.car, track);
        const Controls blue = drive_ai(race.current.blue.car, race.current.red.car, track);
        if (race.now_step >= kRerunSteps) {
            late.assign(2, blue);
            net_race_take_inputs(race, race.now_step - kRerunSteps, late);
        }
        net_race_advance(race, 2, red, nullptr);
        net_race_forget(race, race.now_step);
    }
    if (race.now_step - race.confirmed_step != kRerunSteps) {
        state.SkipWithError("the guessed stretch is not 20 steps long");
        return;
    }
    for (auto _ : state) {
        // A guess found wrong at the first unconfirmed step: all 20 again.
        race.inputs.first_wrong = race.confirmed_step;
        net_race_advance(race, 0, Controls{}, nullptr);
        benchmark::DoNotOptimize(race.current.red.car.state);
    }
    state.SetLabel(std::string(config.arcade ? "car contact" : "no contact") + ", lap recording " +
                   std::to_string(race.confirmed.red.progress.recording.size()) + " samples");
}
BENCHMARK(BM_NetRerun20Steps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
