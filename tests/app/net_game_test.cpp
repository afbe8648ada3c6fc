// Two whole games in one process racing each other over real ENet sockets on
// 127.0.0.1, on the test's clock: both start the host's race with each
// other's names, each sees its own car alone on the screen with the other
// car in it, the local car answers its keys in the very frame they are held,
// and keys that would restart or change the race are refused; a race that
// drifted is put right and logged on both sides; the host's screen says why
// it turned a computer away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/join_address_file.h"
#include "app/race_screen.h"
#include "frontend/menu_names.h"
#include "game_test_support.h"
#include "net/net_link.h"
#include "sim/ai_recovery.h"
#include "store/lap_records.h"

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

    // The host hosts on slot 1 at any free port; the joiner joins it.
    void start_both(int laps) {
        start_host(laps);
        start_joiner();
    }
    void start_host(int laps) {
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
        // The host waits in the view it will race in.
        EXPECT_EQ(game->screen().mode(), ViewMode::p1_solo);
    }
    void start_joiner() {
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
    bool frames_until(Done done, int rounds = 600, int guard_seconds = 60) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(guard_seconds);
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
    // The joining side's menu offers the address again next time.
    EXPECT_EQ(test_env::read_text(join_address_path()),
              "127.0.0.1:" + std::to_string(net_local_port(game->network().link())) + "\n");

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

TEST_F(NetGameTest, ADriftedRaceIsLoggedOnBothSidesAndTheJoiningSideTakesTheHostsState) {
    start_both(0);
    ASSERT_TRUE(frames_until(
        [&] { return game->network().phase() == NetPhase::racing && joiner->network().phase() == NetPhase::racing; }));
    held[SDL_SCANCODE_F] = 1;
    held2[SDL_SCANCODE_KP_ENTER] = 1;
    ASSERT_TRUE(frames_until([&] { return joiner->network().race().confirmed_step > 100; }));
    // The joining side's race drifts by a hair, as a fault would make it.
    NetRace& drifting = joiner->network().race();
    drifting.confirmed.blue.car.state.x += 1e-9;
    drifting.current.blue.car.state.x += 1e-9;

    testing::internal::CaptureStdout();
    const bool taken = frames_until([&] { return joiner->network().race().stats.adoptions > 0; });
    // Half a second more: both sides' next marks agree.
    const uint32_t after = game->network().race().confirmed_step + 2 * kHashEverySteps;
    frames_until([&] {
        return game->network().race().confirmed_step > after && joiner->network().race().confirmed_step > after;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(taken) << log;
    size_t differs = 0;
    for (size_t at = log.find("net: race state differs at step "); at != std::string::npos;
         at = log.find("net: race state differs at step ", at + 1))
        ++differs;
    EXPECT_EQ(differs, 2u) << log;  // once by each side
    EXPECT_NE(log.find("net: sent the host's race state at step "), std::string::npos) << log;
    EXPECT_NE(log.find("net: took the host's race state at step "), std::string::npos) << log;
    EXPECT_EQ(game->network().race().stats.adoptions, 0u);
    EXPECT_EQ(game->network().phase(), NetPhase::racing);
    EXPECT_EQ(joiner->network().phase(), NetPhase::racing);
}

TEST_F(NetGameTest, TheHostSaysWhyItTurnedAComputerAwayUntilARaceBegins) {
    start_host(0);
    const uint16_t port = net_local_port(game->network().link());

    // A computer asking for arcade rules is turned away, and the host's
    // screen says so.
    NetConfig other;
    other.hello = default_hello();
    other.hello.rules.id = kRulesArcade;
    other.hello.name = "Ilse";
    other.log = nullptr;
    NetLink arcade;
    ASSERT_TRUE(net_join(arcade, other, "127.0.0.1", port));
    std::vector<NetEvent> events;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < 600 && arcade.state != LinkState::ended && std::chrono::steady_clock::now() < guard; ++i) {
        game_test::g_now += 16;
        game->frame();
        events.clear();
        net_service(arcade, events);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(arcade.state, LinkState::ended);
    net_close(arcade);
    game_test::g_now += 16;
    game->frame();
    const std::vector<std::string>& lines = game->overlays().problems().lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "Could not race: different race rules (host standard rules v1, joining computer arcade rules v1)");
    EXPECT_EQ(game->network().phase(), NetPhase::waiting);

    // A fitting one races, and the refusal is old news.
    start_joiner();
    ASSERT_TRUE(frames_until(
        [&] { return game->network().phase() == NetPhase::racing && joiner->network().phase() == NetPhase::racing; }));
    EXPECT_TRUE(game->overlays().problems().lines.empty());
    EXPECT_EQ(game->overlays().notice().text,
              "Practice with Kiro on " + game->network().link().cfg.hello.choice.track_name);
    EXPECT_EQ(joiner->overlays().notice().text,
              "Practice with Vesna on " + game->network().link().cfg.hello.choice.track_name);
}

TEST_F(NetGameTest, APlayersOwnLapIsKeptUnderTheirNameWithItsGhost) {
    std::error_code ec;
    std::filesystem::remove(lap_records_path(), ec);
    start_both(0);
    ASSERT_TRUE(frames_until(
        [&] { return game->network().phase() == NetPhase::racing && joiner->network().phase() == NetPhase::racing; }));
    // The host's player drives a lap, keys held as the computer would press
    // them; the other waits on the grid.
    AiRecovery memory;
    auto drive = [&] {
        const RaceState& r = game->network().shown();
        const Controls c = drive_ai_recovering(memory, r.red.car, r.blue.car, *game->network().race().config.track,
                                               r.sim_clock_ms, r.red.progress.crossed_backwards != 0);
        held[SDL_SCANCODE_F] = c.accelerate;
        held[SDL_SCANCODE_C] = c.handbrake;
        held[SDL_SCANCODE_Z] = c.left;
        held[SDL_SCANCODE_X] = c.right;
    };
    ASSERT_TRUE(frames_until(
        [&] {
            drive();
            // Each side confirms the lap once it has the other's inputs for
            // its steps, so under load one side may confirm it frames later.
            return joiner->network().race().confirmed.red.progress.best_lap_ms > 0 &&
                   game->network().race().confirmed.red.progress.best_lap_ms > 0;
        },
        8000, 300));
    const uint32_t lap_ms = game->network().race().confirmed.red.progress.best_lap_ms;
    EXPECT_EQ(joiner->network().race().confirmed.red.progress.best_lap_ms, lap_ms);

    LapRecords records;
    ASSERT_TRUE(load(records));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records.count("Vesna"), 1u);
    const LapEntry& lap = records["Vesna"].at(TrackKey(1));
    EXPECT_NEAR(lap.seconds, lap_ms / 1000.0, 0.0005);
    EXPECT_FALSE(lap.trace.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(stored_trace_path(lap.trace))) << lap.trace;
}

// The other car's name sits over it, or under it when over it would hide
// this player's own car.
TEST(NameTag, StaysClearOfTheOwnCar) {
    const int w = 40, h = 15;
    const double reach = 16;
    struct Case {
        double ox, oy;
        int y;
    } cases[] = {
        {500, 500, 300 - h - 14},  // far away: over the other car
        {300, 284, 300 + 14},      // side by side on the grid, own car just over it: under
        {300, 316, 300 - h - 14},  // own car just under it: over
        {330, 284, 300 + 14},      // own car over it and to the side, still under the tag
        {360, 284, 300 - h - 14},  // own car beside the tag: over
    };
    for (const Case& c : cases) {
        const TagPlace t = name_tag_place(300, 300, c.ox, c.oy, w, h, reach);
        EXPECT_EQ(t.x, 300 - w / 2) << c.ox << "," << c.oy;
        EXPECT_EQ(t.y, c.y) << c.ox << "," << c.oy;
    }
}

}  // namespace
