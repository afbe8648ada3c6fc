// Whole frames of a two-car race on the first shipped track: events, controls,
// the fixed physics steps with their substeps, cameras, sound inputs and both
// views with their HUD, at 60 frames per second of game time. Once with the
// software renderer (dummy video) and once with the accelerated renderer that
// the offscreen driver offers. SimulationOnly plays the same steps of both cars
// without a renderer, for the simulation's share of a frame.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/game_loop.h"
#include "audio/audio_engine.h"
#include "base/clock.h"
#include "race/physics_step.h"
#include "race/substep.h"
#include "render/font_set.h"
#include "sim/car_physics.h"
#include "track/track_loader.h"

namespace {

uint32_t g_now = 100000;
uint32_t bench_now() {
    return g_now;
}

struct Session {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    AudioEngine audio;
    FontSet fonts;
    std::unique_ptr<GameLoop> game;
    uint8_t held[512] = {};
    std::string backend;
};

bool open_session(Session& s, const char* driver, bool accelerated) {
    if (chdir(DUSTLAP_GAME_DIR) != 0) return false;
    setenv("SDL_VIDEODRIVER", driver, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", "/tmp/dustlap-bench-xdg", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    IMG_Init(IMG_INIT_PNG);
    TTF_Init();
    s.window = SDL_CreateWindow("bench", 0, 0, 2560, 1440, SDL_WINDOW_HIDDEN);
    if (!s.window) return false;
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (accelerated ? SDL_RENDERER_ACCELERATED : 0);
    s.renderer = SDL_CreateRenderer(s.window, -1, flags);
    if (!s.renderer) return false;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(s.renderer, &info);
    s.backend = info.name ? info.name : "?";
    if (accelerated && s.backend == "software") return false;
    SDL_RenderSetLogicalSize(s.renderer, 1280, 720);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(s.renderer, &w, &h);
    open_font_set(s.fonts, phys_scale_for_height(h));
    set_tick_source(bench_now);
    LaunchOptions launch;
    launch.fast = true;
    launch.start_slot = 1;
    launch.windowed = true;
    s.game = std::make_unique<GameLoop>(s.window, s.renderer, s.audio, s.fonts, launch);
    s.game->inputs().hold_keys(s.held);
    s.game->set_vsync(false);
    s.game->initial_setup();
    s.game->screen().show_ghosts(true);
    // both players accelerate; red steers right, blue left, so both drift and lay trails
    s.held[SDL_SCANCODE_F] = s.held[SDL_SCANCODE_KP_ENTER] = 1;
    s.held[SDL_SCANCODE_X] = s.held[SDL_SCANCODE_KP_1] = 1;
    return true;
}

void close_session(Session& s) {
    s.game.reset();
    close_font_set(s.fonts);
    set_tick_source(nullptr);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

void run_frames(benchmark::State& state, const char* driver, bool accelerated) {
    Session s;
    if (!open_session(s, driver, accelerated)) {
        state.SkipWithError("no such renderer here");
        close_session(s);
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        g_now += (++frame % 3 == 0) ? 17 : 16;  // 60 Hz
        // a handbrake tap now and then keeps the cars drifting
        s.held[SDL_SCANCODE_C] = s.held[SDL_SCANCODE_KP_PERIOD] = (frame % 90) < 6;
        s.game->frame();
    }
    state.SetLabel(s.backend);
    close_session(s);
}

void BM_GameFrame_Software(benchmark::State& state) {
    run_frames(state, "dummy", false);
}
void BM_GameFrame_Accelerated(benchmark::State& state) {
    run_frames(state, "offscreen", true);
}

// The simulation part of the same frames: 1.67 fixed steps per 60 Hz frame of
// both cars' substeps, without any drawing.
void BM_GameFrame_SimulationOnly(benchmark::State& state) {
    Track track;
    if (!load_track(std::string(DUSTLAP_GAME_DIR) + "/tracks/1_meadow_loop.trk", track)) {
        state.SkipWithError("no shipped track");
        return;
    }
    RaceEvents events;
    RaceState race;
    race.red.player = 1;
    race.blue.player = 2;
    RaceConfig config;
    config.substeps = substeps_per_step();
    config.track = &track;
    config.arcade = true;
    reset_racer(race.red, track, -1, config.body);
    reset_racer(race.blue, track, +1, config.body);
    uint32_t acc = 0;
    int frame = 0;
    StepInput input;
    for (auto _ : state) {
        acc += (++frame % 3 == 0) ? 17 : 16;
        input.red = Controls{1, static_cast<uint8_t>(frame % 90 < 6), 0, 1};
        input.blue = Controls{1, static_cast<uint8_t>(frame % 90 < 6), 1, 0};
        while (acc >= 10) {
            acc -= 10;
            events.clear();
            run_race_step(race, config, input, events);
        }
    }
}

}  // namespace

BENCHMARK(BM_GameFrame_Software)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GameFrame_Accelerated)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GameFrame_SimulationOnly)->Unit(benchmark::kMicrosecond);
