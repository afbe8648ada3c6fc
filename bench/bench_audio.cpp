// The mixer's cost per SDL buffer with every voice busy, and what decoding the
// music costs (the menu and race music loads happen on the game thread).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/mp3_decode.h"
#include "audio/music.h"

namespace {

constexpr int kBufferSamples = 1024;
constexpr double kRate = 22050.0;

std::string game_path(const char* name) {
    return std::string(DUSTLAP_GAME_DIR) + "/" + name;
}

// Both engines at speed and drifting, one on a kerb, a beep, music and two
// effects: the busiest a race gets.
void BM_MixBusyBuffer(benchmark::State& state) {
    AudioEngine e;
    e.in_race = 1;
    for (int p = 0; p < 2; ++p) {
        e.car_in[p].drive = 0.8f;
        e.car_in[p].drifting = 1;
        e.car_in[p].accelerating = 1;
    }
    e.car_in[0].rumble = 0.6f;
    e.car_in[1].rumble = 1.0f;
    e.music.assign(22050 * 60, 1200);
    e.music_playing = 1;
    e.effects[2].assign(22050 * 2, 800);
    e.effects[3].assign(22050 * 7, -500);
    std::vector<uint8_t> buf(kBufferSamples * 2);
    int64_t n = 0;
    for (auto _ : state) {
        // Keep the beep and both effects running in every buffer.
        if (n % 4 == 0) request_beep(e, 880.0f, 0.2f, 0.5f);
        if (n % 40 == 0) {
            play_effect(e, 2, 0.6f);
            play_effect(e, 3, 0.8f);
        }
        if (n % 32 == 0) request_bump(e.car_in[0], 0.5f);
        mix(e, buf.data(), static_cast<int>(buf.size()));
        benchmark::DoNotOptimize(buf.data());
        ++n;
    }
    // Seconds of audio produced per second of mixing.
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * kBufferSamples / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixBusyBuffer)->Unit(benchmark::kMicrosecond);

const char* const kMusic[] = {kMenuMusicFile,    kRaceSongFiles[0], kRaceSongFiles[1],
                              kRaceSongFiles[2], kRaceSongFiles[3], kGameOverMusicFile};

void BM_DecodeMusic(benchmark::State& state) {
    const char* name = kMusic[state.range(0)];
    state.SetLabel(name);
    std::string path = game_path(name);
    size_t samples = 0;
    for (auto _ : state) {
        std::vector<int16_t> s = decode_mp3(path, 22050);
        samples = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    if (samples == 0) {
        state.SkipWithError("no samples decoded");
        return;
    }
    state.counters["audio_s"] = double(samples) / kRate;
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()) * samples / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMusic)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// What a caller waits for when it switches music: decode plus the swap, with
// an old track to free (the menu theme, then a race song).
void BM_PlayMusic(benchmark::State& state) {
    const char* name = state.range(0) == 0 ? kMenuMusicFile : kRaceSongFiles[0];
    state.SetLabel(state.range(0) == 0 ? "menu" : "race");
    AudioEngine e;
    e.music.assign(22050 * 100, 1);
    for (auto _ : state) {
        if (!play_music(e, game_path(name))) {
            state.SkipWithError("no samples decoded");
            return;
        }
        benchmark::DoNotOptimize(e.music.data());
    }
}
BENCHMARK(BM_PlayMusic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
