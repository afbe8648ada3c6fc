// The finish cues' timeline, the race playlist, and the -finish sound test run
// against a fake clock.
#include "audio/finish_cues.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "audio/audio_engine.h"
#include "audio/finish_demo.h"
#include "audio/music.h"
#include "base/clock.h"
#include "test_env.h"

namespace {

// Counts how often a slot was asked to play, not whether it is heard. A count still at 1 after
// later updates shows that the cue was not started again.
int32_t requests(const AudioEngine& e, int slot) {
    return e.effect_count[slot].load();
}

}  // namespace

// The run starts at 1000, so each clock value here is 1000 more than the time into the run: 1500
// is the half second and 8000 the seventh second.
TEST(FinishCues, JingleAtFirstUpdateCheerFromHalfASecondStingAtSeven) {
    AudioEngine e;
    FinishCues c;
    c.update(e, 1000);
    EXPECT_EQ(requests(e, kSlotJingle), 0) << "inactive cues do nothing";

    c.start(1000);
    EXPECT_EQ(requests(e, kSlotJingle), 0) << "start itself plays nothing";
    c.update(e, 1000);
    EXPECT_EQ(requests(e, kSlotJingle), 1);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotJingle], 0.6f);
    c.update(e, 1499);
    EXPECT_EQ(requests(e, kSlotCheer), 0);
    c.update(e, 1500);
    EXPECT_EQ(requests(e, kSlotCheer), 1);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotCheer], 0.8f);

    // Cheering fades linearly from 6 s to 8 s; the sting comes once at 7 s.
    c.update(e, 7000);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotCheer], 0.8f);
    c.update(e, 7999);
    EXPECT_EQ(requests(e, kSlotSting), 0);
    c.update(e, 8000);
    // At 7 s the fade from 6 s to 8 s is half done, so 0.8 becomes 0.4; at 7.5 s a quarter is
    // left, which gives 0.2.
    EXPECT_NEAR(e.effect_volume[kSlotCheer], 0.4f, 1e-6);
    EXPECT_EQ(requests(e, kSlotSting), 1);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotSting], 1.0f);
    c.update(e, 8500);
    EXPECT_NEAR(e.effect_volume[kSlotCheer], 0.2f, 1e-6);
    c.update(e, 9001);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotCheer], 0.0f);
    // An update long after the end must not start any of the three again.
    c.update(e, 20000);
    EXPECT_EQ(requests(e, kSlotJingle), 1);
    EXPECT_EQ(requests(e, kSlotCheer), 1);
    EXPECT_EQ(requests(e, kSlotSting), 1);
}

TEST(FinishCues, FadeOutBeforeSevenSecondsSuppressesTheSting) {
    AudioEngine e;
    FinishCues c;
    c.start(0);
    c.update(e, 0);
    c.update(e, 3000);
    c.fade_out(3000, 400);
    c.fade_out(5000, 100);  // only the first request counts
    EXPECT_EQ(c.stop_ticks, 3000u);
    EXPECT_EQ(c.stop_ms, 400u);
    // The updates run well past 7 s, when the sting would have been due. It is then marked as done
    // without having been requested, so it cannot come later either.
    for (uint32_t t = 3000; t <= 12000; t += 100) c.update(e, t);
    EXPECT_EQ(requests(e, kSlotSting), 0);
    EXPECT_EQ(c.sting_done, 1);
}

// The run starts at 100, so the sting comes at 7100. The fade begins at 7200 and lasts 400 ms:
// after 100 ms the volume is 0.75, at 7600 it reaches 0, and it must stay there afterwards.
TEST(FinishCues, FadeOutAfterTheStingFadesIt) {
    AudioEngine e;
    FinishCues c;
    c.start(100);
    c.update(e, 100);
    c.update(e, 7100);
    ASSERT_EQ(requests(e, kSlotSting), 1);
    c.fade_out(7200, 400);
    c.update(e, 7200);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotSting], 1.0f);
    c.update(e, 7300);
    EXPECT_NEAR(e.effect_volume[kSlotSting], 0.75f, 1e-6);
    c.update(e, 7600);
    EXPECT_NEAR(e.effect_volume[kSlotSting], 0.0f, 1e-6);
    c.update(e, 7601);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotSting], 0.0f);
    EXPECT_EQ(requests(e, kSlotSting), 1);
}

TEST(FinishCues, FadeOutEdgeCases) {
    AudioEngine e;
    FinishCues idle;
    idle.fade_out(500, 400);
    EXPECT_EQ(idle.stop_ticks, 0u) << "no fade-out without a run";

    FinishCues c;
    c.start(0);
    c.fade_out(0, 400);
    EXPECT_EQ(c.stop_ticks, 1u) << "0 means no request, so time 0 is stored as 1";
    // The request is stored as 1 and this frame is stamped 0. Subtracting the two as unsigned
    // numbers would wrap to over four billion milliseconds and look like a finished fade.
    c.update(e, 0);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotSting], 1.0f) << "a frame stamped before the request is not past the fade";
    // 201 less the stored 1 is 200 ms, half of the 400. The fade sets the sting's volume even
    // though the sting has not been played yet.
    c.update(e, 201);
    EXPECT_NEAR(e.effect_volume[kSlotSting], 0.5f, 1e-6);

    FinishCues instant;
    instant.start(50);
    // A fade of no length has to be silent at once; working out the share elapsed would divide
    // zero by zero here.
    instant.fade_out(60, 0);
    instant.update(e, 60);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotSting], 0.0f);
}

TEST(FinishCues, StopSilencesTheSlotsAndRestartClearsTheRun) {
    AudioEngine e;
    FinishCues c;
    c.start(0);
    // Runs up to 7 s so that all three cues have been started before they are stopped.
    for (uint32_t t = 0; t <= 7000; t += 500) c.update(e, t);
    c.fade_out(7000, 400);
    c.stop(e);
    EXPECT_EQ(c.active, 0);
    for (int k : {kSlotJingle, kSlotCheer, kSlotSting}) EXPECT_FLOAT_EQ(e.effect_volume[k], 0.0f) << k;
    // Stopped cues stay silent: an update would have set the cheering's
    // fading volume again.
    c.update(e, 7100);
    for (int k : {kSlotJingle, kSlotCheer, kSlotSting}) EXPECT_FLOAT_EQ(e.effect_volume[k], 0.0f) << k;
    EXPECT_EQ(requests(e, kSlotJingle), 1);

    // A new start clears the cues' own marks and the old fade-out request, but the engine's counts
    // go on, so the jingle's second play makes 2.
    c.start(10000);
    EXPECT_EQ(c.jingle_started + c.cheer_started + c.sting_done, 0);
    EXPECT_EQ(c.stop_ticks, 0u);
    EXPECT_EQ(c.stop_ms, 0u);
    c.update(e, 10000);
    EXPECT_EQ(requests(e, kSlotJingle), 2);
}

// An index of -1 means that no song has been chosen yet.
TEST(PickNextSong, FirstIsSongZeroThenNeverARepeat) {
    int32_t index = -1;
    EXPECT_EQ(pick_next_song(index), kRaceSongFiles[0]);
    EXPECT_EQ(index, 0);

    // A draw equal to the current index moves on to the next one.
    for (unsigned seed = 1; seed < 200; ++seed) {
        // The same seed is set twice so that the test knows the number the function will draw.
        // This relies on the function taking its first rand() % 4 as the draw: with a draw of 2
        // and current song 2 it must choose 3, and with 3 it wraps to 0.
        std::srand(seed);
        int32_t draw = std::rand() % 4;
        int32_t current = draw;
        std::srand(seed);
        std::string path = pick_next_song(current);
        EXPECT_EQ(current, (draw + 1) % 4) << "seed " << seed;
        EXPECT_EQ(path, kRaceSongFiles[(draw + 1) % 4]);
    }

    // A fixed seed makes the 200 picks the same on every run with the same C library. No pick may
    // equal the one before, and all four songs must turn up.
    std::srand(42);
    std::set<int32_t> seen;
    int32_t previous = 0;
    index = 0;
    for (int i = 0; i < 200; ++i) {
        pick_next_song(index);
        ASSERT_NE(index, previous);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
        seen.insert(index);
        previous = index;
    }
    EXPECT_EQ(seen.size(), 4u);
}

namespace {

uint32_t g_fake_ms = 0;
// Each reading moves time on by 40 ms, so the demo's many seconds pass as fast as it asks for the
// time, without real waiting.
uint32_t fake_clock() {
    return g_fake_ms += 40;
}

// Owns SDL and the window for one test and also takes the fake clock away at the end, even when an
// assertion leaves the test early. The renderer goes before its window, and both before SDL_Quit.
struct DemoWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    DemoWindow() {
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("Dustlap", 0, 0, 320, 180, 0);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    }
    ~DemoWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        set_tick_source(nullptr);
    }
};

}  // namespace

TEST(FinishDemo, PlaysTheWholeSequenceAndReturnsTrue) {
    test_env::link_game_assets();
    DemoWindow w;
    ASSERT_NE(w.renderer, nullptr) << SDL_GetError();
    AudioEngine e;
    // Starts from zero because the clock's final value is read below as the time the demo took.
    g_fake_ms = 0;
    set_tick_source(fake_clock);
    EXPECT_TRUE(run_finish_demo(w.renderer, e));
    for (int k : {kSlotJingle, kSlotCheer, kSlotSting}) {
        EXPECT_FALSE(e.effects[k].empty()) << "slot " << k;
        EXPECT_EQ(requests(e, k), 1) << "slot " << k;
    }
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotCheer], 0.0f);
    EXPECT_FLOAT_EQ(e.effect_volume[kSlotSting], 1.0f);
    // It ran for the sting's length plus 7.3 s of fake time.
    uint32_t expected_ms = uint32_t(e.effects[kSlotSting].size() * 1000 / 22050 + 7300);
    // The length comes from the sample count: 44100 samples at 22050 Hz are 2000 ms, so the demo
    // would have to last 9300 ms. The 200 ms to spare are five clock readings.
    EXPECT_GE(g_fake_ms, expected_ms);
    EXPECT_LE(g_fake_ms, expected_ms + 200);
}

TEST(FinishDemo, EscapeEndsItWithTrueAndQuitWithFalse) {
    test_env::link_game_assets();
    DemoWindow w;
    ASSERT_NE(w.renderer, nullptr) << SDL_GetError();
    set_tick_source(fake_clock);

    AudioEngine a;
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    // The event is queued before the demo starts, so it is already waiting when the demo first
    // looks for input, long before the sting is due.
    SDL_PushEvent(&key);
    EXPECT_TRUE(run_finish_demo(w.renderer, a));
    EXPECT_EQ(requests(a, kSlotSting), 0);

    AudioEngine b;
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Only the return value tells the caller the two endings apart: false for closing the window,
    // true for Escape or playing to the end.
    EXPECT_FALSE(run_finish_demo(w.renderer, b));
    EXPECT_EQ(requests(b, kSlotSting), 0);
}
