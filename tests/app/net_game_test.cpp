// Two whole games in one process racing each other over real ENet sockets on
// 127.0.0.1, on the test's clock: both start the host's race with each
// other's names, each sees its own car alone on the screen with the other
// car in it, the local car answers its keys in the very frame they are held,
// and keys that would restart or change the race are refused.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "frontend/menu_names.h"
#include "game_test_support.h"
#include "net/net_link.h"

using game_test::GameTest;

namespace {

class NetGameTest : public GameTest {
  protected:
    void SetUp() override {
        output_w = 640;
        output_h = 360;
        GameTest::SetUp();
        use_shipped_tracks();
        ASSERT_TRUE(write_names_file(names_file_path(), "Vesna", "Kiro"));
        window2 = SDL_CreateWindow("test 2", 0, 0, output_w, output_h, 0);
        ASSERT_NE(window2, nullptr);
        renderer2 = SDL_CreateRenderer(window2, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        ASSERT_NE(renderer2, nullptr);
        SDL_RenderSetLogicalSize(renderer2, 1280, 720);
    }
    void TearDown() override {
        joiner.reset();
        game.reset();
        SDL_DestroyRenderer(renderer2);
        SDL_DestroyWindow(window2);
        GameTest::TearDown();
    }

    // The host hosts practice on slot 1 at any free port; the joiner joins it.
    void start_both(int laps) {
        LaunchOptions host;
        host.net_host = true;
        host.net_port = 0;
        host.start_slot = 1;
        host.start_laps = laps;
        host.windowed = true;
        game = std::make_unique<GameLoop>(window, renderer, audio, fonts, host);
        game->inputs().hold_keys(held);
        game->initial_setup();
        ASSERT_EQ(game->network().phase(), NetPhase::waiting);

        LaunchOptions join;
        join.net_join_host = "127.0.0.1";
        join.net_port = net_local_port(game->network().link());
        join.windowed = true;
        joiner = std::make_unique<GameLoop>(window2, renderer2, audio2, fonts, join);
        joiner->inputs().hold_keys(held2);
        joiner->initial_setup();
        ASSERT_EQ(joiner->network().phase(), NetPhase::waiting);
    }

    // Frames of both games, 16 ms apart, until done() holds.
    template <class Done>
    bool frames_until(Done done, int rounds = 600) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; i < rounds && std::chrono::steady_clock::now() < guard; ++i) {
            game_test::g_now += 16;
            game->frame();
            joiner->frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    SDL_Window* window2 = nullptr;
    SDL_Renderer* renderer2 = nullptr;
    AudioEngine audio2;
    uint8_t held2[512] = {};
    std::unique_ptr<GameLoop> joiner;
};

TEST_F(NetGameTest, BothRaceTheHostsRaceEachAloneWithTheOtherCarAndTheLocalCarAnswersAtOnce) {
    start_both(0);
    ASSERT_TRUE(frames_until(
        [&] { return game->network().phase() == NetPhase::racing && joiner->network().phase() == NetPhase::racing; }));
    for (GameLoop* g : {game.get(), joiner.get()}) {
        const RaceState& race = g->network().shown();
        EXPECT_EQ(race.red.name, "Vesna");
        EXPECT_EQ(race.blue.name, "Kiro");
        EXPECT_EQ(race.session.laps, 0);
        EXPECT_TRUE(g->screen().other_car_shown());
    }
    EXPECT_EQ(game->screen().mode(), ViewMode::p1_solo);
    EXPECT_EQ(joiner->screen().mode(), ViewMode::p2_solo);
    EXPECT_EQ(game->network().local(), 0);
    EXPECT_EQ(joiner->network().local(), 1);

    // Each holds accelerate: its own car moves in that frame, before the
    // other computer has heard of it.
    ASSERT_TRUE(frames_until([] { return true; }));
    held[SDL_SCANCODE_F] = 1;
    game_test::g_now += 16;
    game->frame();
    EXPECT_EQ(game->network().shown().red.car.controls.accelerate, 1);
    EXPECT_GT(game->network().shown().red.car.state.speed, 0);
    EXPECT_EQ(joiner->network().shown().red.car.state.speed, 0);
    held2[SDL_SCANCODE_KP_ENTER] = 1;
    joiner->frame();
    EXPECT_GT(joiner->network().shown().blue.car.state.speed, 0);

    // The other side learns of it from the inputs: after a while both races
    // have both cars going.
    ASSERT_TRUE(frames_until([&] {
        return joiner->network().race().confirmed.red.car.state.speed > 0 &&
               game->network().race().confirmed.blue.car.state.speed > 0;
    }));

    // Neither side may restart the race or take another track.
    const uint32_t steps = game->network().race().now_step;
    press(SDL_SCANCODE_BACKSPACE);
    game_test::g_now += 16;
    game->frame();
    EXPECT_EQ(game->overlays().notice().text, "Not in a network race");
    EXPECT_GT(game->network().race().now_step, steps);
    EXPECT_EQ(game->network().phase(), NetPhase::racing);
}

TEST_F(NetGameTest, ARaceHasItsCountdownInStepsOnBothSides) {
    start_both(3);
    ASSERT_TRUE(frames_until(
        [&] { return game->network().phase() == NetPhase::racing && joiner->network().phase() == NetPhase::racing; }));
    held[SDL_SCANCODE_F] = 1;
    ASSERT_TRUE(frames_until([&] { return game->network().race().now_step >= 200; }));
    EXPECT_TRUE(game->countdown().running());
    EXPECT_EQ(game->network().shown().red.car.state.speed, 0);
    ASSERT_TRUE(frames_until([&] { return game->network().race().now_step >= kNetCountdownSteps + 5; }));
    EXPECT_FALSE(game->countdown().running());
    EXPECT_GT(game->network().shown().red.car.state.speed, 0);
    EXPECT_DOUBLE_EQ(game->network().shown().red.progress.race_start_ms, kNetCountdownSteps * 10.0);
}

}  // namespace
