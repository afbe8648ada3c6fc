/*
 * Drives a real GameLoop one frame at a time under a clock the test sets, and checks how elapsed
 * time turns into 10 ms simulation steps, a carried remainder and a smoothed frame rate. Each test
 * moves the clock and runs one frame through frame_at, then reads the loop's counters. Quit and
 * key events go through SDL's queue, so they must be pushed before the frame that should see them.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/game_loop.h"
#include "audio/audio_engine.h"
#include "base/clock.h"
#include "render/font_set.h"

namespace {

uint32_t g_now = 0;
uint32_t fake_clock() {
    return g_now;
}

// A GameLoop on SDL's dummy video with the software renderer, driven by a
// clock the test sets.
class FrameTiming : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", 0, 0, 1280, 720, 0);
        ASSERT_NE(window, nullptr);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        ASSERT_NE(renderer, nullptr);
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        set_tick_source(fake_clock);
        g_now = 5000;
        LaunchOptions launch;
        launch.fast = true;
        launch.windowed = true;
        game = new GameLoop(window, renderer, audio, fonts, launch);
        // Frame lengths are measured from here, so a first frame_at(5010) is a 10 ms frame.
        game->clock().last_frame_ticks = g_now;
    }
    // The loop goes before the renderer and window it was built on.
    void TearDown() override {
        delete game;
        set_tick_source(nullptr);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void frame_at(uint32_t t) {
        g_now = t;
        game->frame();
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    AudioEngine audio;
    FontSet fonts;
    GameLoop* game = nullptr;
};

TEST_F(FrameTiming, ASlowFrameSimulatesAtMost200ms) {
    // A 1000 ms frame runs 20 steps of 10 ms; the other 800 ms are dropped, not left in the
    // accumulator.
    frame_at(6000);
    EXPECT_EQ(game->clock().last_frame_steps, 20);
    EXPECT_EQ(game->race().state().sim_clock_ms, 200u);
    EXPECT_EQ(game->clock().step_accumulator_ms, 0u);
}

TEST_F(FrameTiming, AtOneThousandFramesPerSecondEveryTenthFrameSteps) {
    uint32_t t = 5000;
    for (int i = 1; i <= 30; ++i) {
        frame_at(++t);
        EXPECT_EQ(game->clock().last_frame_steps, i % 10 == 0 ? 1 : 0) << i;
        // Alpha is the unsimulated remainder over the step: after frame 13, 3 ms are left and
        // alpha is 0.3.
        EXPECT_NEAR(game->clock().last_alpha, (i % 10) / 10.0, 1e-9) << i;
    }
    EXPECT_EQ(game->race().state().sim_clock_ms, 30u);
}

TEST_F(FrameTiming, RemainderCarriesOverAndFpsIsSmoothed) {
    frame_at(5016);
    EXPECT_EQ(game->clock().last_frame_steps, 1);
    EXPECT_EQ(game->clock().step_accumulator_ms, 6u);
    EXPECT_DOUBLE_EQ(game->overlays().fps(), 62.5);
    frame_at(5036);  // 20 ms: r = 50
    EXPECT_EQ(game->clock().step_accumulator_ms, 6u);
    EXPECT_DOUBLE_EQ(game->overlays().fps(), 0.9 * 62.5 + 0.1 * 50);
    double before = game->overlays().fps();
    // A frame of 0 ms has no rate to measure, so the average must stay as it was.
    frame_at(5036);  // same millisecond
    EXPECT_DOUBLE_EQ(game->overlays().fps(), before);
}

// In 32-bit unsigned arithmetic 0x00000004 - 0xFFFFFFF0 is 20, giving two steps and no remainder.
TEST_F(FrameTiming, TickCounterWrapIsAnOrdinaryFrame) {
    game->clock().last_frame_ticks = 0xFFFFFFF0u;
    frame_at(0x00000004u);  // 20 ms later, across the wrap
    EXPECT_EQ(game->clock().last_frame_steps, 2);
    EXPECT_EQ(game->clock().step_accumulator_ms, 0u);
}

TEST_F(FrameTiming, QuitEventStopsTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    frame_at(5010);
    EXPECT_FALSE(game->running());
}

TEST_F(FrameTiming, F9TogglesVsyncWithATwoSecondNote) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_F9;
    SDL_PushEvent(&key);
    frame_at(5010);
    EXPECT_FALSE(game->vsync());
    EXPECT_EQ(game->overlays().status().text, "VSYNC off");
    EXPECT_EQ(game->overlays().status().until, 7010u);
    EXPECT_EQ(game->inputs().pressed(SDL_SCANCODE_F9), 1);
    frame_at(5020);
    EXPECT_EQ(game->inputs().pressed(SDL_SCANCODE_F9), 0);
}

TEST(FpsSmoothing, FirstMeasurementIsTakenAsItIs) {
    EXPECT_DOUBLE_EQ(smooth_fps(0, 10), 100);
    EXPECT_DOUBLE_EQ(smooth_fps(100, 0), 100);
    // 20 ms is 50 fps, so 0.9 * 100 + 0.1 * 50 = 95.
    EXPECT_DOUBLE_EQ(smooth_fps(100, 20), 95);
}

}  // namespace
