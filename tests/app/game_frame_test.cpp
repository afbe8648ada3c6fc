// The frame of a running game: countdown, race-end rules, controls and
// engine volumes, fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game_test_support.h"
#include "sim/car.h"

using game_test::GameOptions;
using game_test::GameTest;

namespace {

// Only the tracks are set up here: each test calls start itself, because the options differ. The
// last two options are the track slot and the number of laps, where 0 laps means practice.
class GameFrame : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        use_shipped_tracks();
    }
};

TEST_F(GameFrame, ALateFirstFrameRequestsTheBeepsItOwesThenGoStartsTheClocks) {
    start(GameOptions{true, false, false, false, 1, 3});
    ASSERT_TRUE(game->countdown().running());
    int before = audio.beep_count.load();
    // By 1200 ms two beeps are owed and this single frame must ask for both. next_beep counts from
    // 0, so 2 means the third is still to come.
    frame_at(game->countdown().start_ticks() + 1200);
    EXPECT_EQ(audio.beep_count.load() - before, 2);
    EXPECT_EQ(game->countdown().next_beep(), 2);
    EXPECT_FLOAT_EQ(audio.beep_freq, 660);

    // This frame owes the third beep and the one at GO. The GO beep is requested last, so its
    // higher pitch and longer duration are what remain in the audio fields.
    frame_at(game->countdown().start_ticks() + 3000);
    EXPECT_FALSE(game->countdown().running());
    EXPECT_EQ(game->countdown().next_beep(), 4);
    EXPECT_FLOAT_EQ(audio.beep_freq, 990);
    EXPECT_FLOAT_EQ(audio.beep_duration, 0.9f);
    EXPECT_EQ(game->sound().music_due_ticks(), game_test::g_now + 300);
    // The clocks start at GO, before this frame's own steps are simulated. The simulation clock
    // has since moved on by 10 ms a step, so those steps are taken off to get its reading at GO.
    uint64_t clock_at_go = game->race().state().sim_clock_ms - game->clock().last_frame_steps * 10;
    EXPECT_DOUBLE_EQ(game->race().racer(1).progress.lap_start_ms, static_cast<double>(clock_at_go));
    EXPECT_DOUBLE_EQ(game->race().racer(2).progress.race_start_ms, static_cast<double>(clock_at_go));
}

TEST_F(GameFrame, ControlsAreHeldDuringTheCountdown) {
    start(GameOptions{true, false, false, false, 1, 3});
    held[SDL_SCANCODE_F] = 1;
    frame_at(game->countdown().start_ticks() + 500);
    EXPECT_EQ(game->race().racer(1).car.controls.accelerate, 0);
    EXPECT_DOUBLE_EQ(game->race().racer(1).car.state.speed, 0);
    // This frame passes GO; the 100 ms up to the next one give the held key time to build up
    // speed.
    frame_at(game->countdown().start_ticks() + 3100);
    frame_at(game->countdown().start_ticks() + 3200);
    EXPECT_EQ(game->race().racer(1).car.controls.accelerate, 1);
    EXPECT_GT(game->race().racer(1).car.state.speed, 0);
}

TEST_F(GameFrame, OutOfTimeEndsTheLaterCarOnceTwentySecondsAfterTheFirstFinish) {
    start(GameOptions{true, false, false, false, 1, 3});
    game->countdown().stop();
    uint32_t first = 50000;
    // The finish is written straight into the race state, which saves driving the laps. A
    // finish_ticks of 0 marks a car that is still racing, so blue is left for the time limit to
    // end.
    edit_race([&](RaceState& r) {
        r.session.first_finish_ticks = first;
        r.session.winner = 1;
        r.red.progress.finish_ticks = first;
    });
    testing::internal::CaptureStdout();
    // One millisecond short of the limit nothing happens; at exactly 20000 ms the car is given
    // that frame's time as its finish.
    frame_at(first + 19999);
    EXPECT_EQ(game->race().racer(2).progress.finish_ticks, 0u);
    frame_at(first + 20000);
    EXPECT_EQ(game->race().racer(2).progress.finish_ticks, first + 20000);
    // One more frame past the limit, so that a message repeated on every frame would show up in
    // the captured output.
    frame_at(first + 20010);
    std::string out = testing::internal::GetCapturedStdout();
    size_t at = out.find("P2 out of time \xE2\x80\x94 race over\n");
    ASSERT_NE(at, std::string::npos) << out;
    // Searching from at + 10 starts beyond the beginning of the first "out of time", which is at +
    // 3, so only a second message can match.
    EXPECT_EQ(out.find("out of time", at + 10), std::string::npos) << "printed twice";
}

// The wait runs from the later finish, blue's at 41000: at 41999 it is 999 ms and the race goes
// on, at 42000 it is 1000 ms and game over begins.
TEST_F(GameFrame, GameOverComesOnceBothFinishedMoreThan999msAgo) {
    start(GameOptions{true, false, false, false, 1, 3});
    game->countdown().stop();
    edit_race([](RaceState& r) {
        r.session.first_finish_ticks = 40000;
        r.red.progress.finish_ticks = 40000;
        r.blue.progress.finish_ticks = 41000;
    });
    frame_at(41999);
    EXPECT_FALSE(game->race().session().race_over);
    frame_at(42000);
    EXPECT_TRUE(game->race().session().race_over);
    EXPECT_EQ(game->race().session().race_over_ticks, 42000u);
    EXPECT_TRUE(game->sound().song_started());
    EXPECT_FLOAT_EQ(audio.music_volume, 0.5f);
}

TEST_F(GameFrame, AFinishedCarKeepsItsControlsUntilItHasFadedOut) {
    start(GameOptions{true, false, false, false, 1, 3});
    game->countdown().stop();
    held[SDL_SCANCODE_F] = 1;
    edit_race([](RaceState& r) {
        r.session.first_finish_ticks = 30000;
        r.red.progress.finish_ticks = 30000;
    });
    // Halfway through the 1000 ms fade, 255 * 0.5 = 127.5 is rounded to 128, and the engine's
    // volume falls by the same fraction.
    frame_at(30500);
    EXPECT_EQ(game->race().racer(1).car.controls.accelerate, 1);
    EXPECT_EQ(game->race().racer(1).progress.fade_alpha, 128);
    EXPECT_FLOAT_EQ(audio.car_in[0].volume, 0.5f);
    frame_at(31000);
    EXPECT_EQ(game->race().racer(1).progress.fade_alpha, 0);
    // The controls are checked one frame after alpha reached 0, since it is the finished fade that
    // releases them. Blue never had a key held, so its 0 is simply its resting state.
    frame_at(31010);
    EXPECT_EQ(game->race().racer(1).car.controls.accelerate, 0);
    EXPECT_EQ(game->race().racer(2).car.controls.accelerate, 0);
}

TEST_F(GameFrame, SoloViewSilencesTheHiddenCarButKeepsSimulatingIt) {
    start(GameOptions{true, false, false, false, 1, 0});
    game->screen().set_mode(ViewMode::p1_solo);
    // This key drives player 2, the car that is out of view, so a change in its position proves
    // that hiding it stops neither its input nor its physics.
    held[SDL_SCANCODE_KP_ENTER] = 1;
    double x0 = game->race().racer(2).car.state.x, y0 = game->race().racer(2).car.state.y;
    for (int i = 1; i <= 20; ++i) frame_at(1000 + 16 * i);
    EXPECT_FLOAT_EQ(audio.car_in[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(audio.car_in[1].volume, 0.0f);
    EXPECT_NE(std::make_pair(game->race().racer(2).car.state.x, game->race().racer(2).car.state.y),
              std::make_pair(x0, y0));
}

TEST_F(GameFrame, FadeInStartsOpaqueAndSwitchesOffAt600ms) {
    start(GameOptions{true, false, false, false, 1, 0});
    game->overlays().fade_in_from(5000);
    auto centre_pixel = [&] {
        uint32_t px = 0;
        SDL_Rect r{640, 360, 1, 1};
        SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
        // The mask drops the alpha byte, leaving only the colour to compare with black.
        return px & 0xFFFFFF;
    };
    frame_at(5000);
    EXPECT_EQ(centre_pixel(), 0u) << "fully black at the start";
    // At 599 ms the start time is still set; at 600 ms it goes back to 0, which means that no fade
    // is running.
    frame_at(5599);
    EXPECT_NE(game->overlays().fade_in_ticks(), 0u);
    frame_at(5600);
    EXPECT_EQ(game->overlays().fade_in_ticks(), 0u);
}

TEST_F(GameFrame, NoticeFadesOverItsLast200ms) {
    start(GameOptions{true, false, false, false, 1, 0});
    auto brightest_red = [&](uint32_t left_ms) {
        // The background is cleared to black on every call, so the brightest red found comes from
        // the notice alone and follows its alpha. With 50 ms left the factor is 50 / 200 = 0.25,
        // and 255 * 0.25 = 63.75 is cut to 63.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        game->overlays().notify_until("Ghost-Car ON", 5000 + left_ms);
        game->overlays().draw_notice(5000);
        std::vector<uint32_t> px(400 * 80);
        SDL_Rect r{440, 176, 400, 80};
        SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, px.data(), 400 * 4);
        uint32_t best = 0;
        for (uint32_t p : px) best = std::max(best, (p >> 16) & 0xFF);
        return best;
    };
    EXPECT_NEAR(brightest_red(500), 255u, 1) << "full strength until the last 200 ms";
    EXPECT_NEAR(brightest_red(50), 63u, 1) << "f = 0.25: text alpha 63";
}

TEST_F(GameFrame, PracticeRunsWithoutCountdownAndMusicAtOnce) {
    start(GameOptions{true, false, false, false, 1, 0});
    EXPECT_FALSE(game->countdown().running());
    EXPECT_EQ(game->race().session().laps, 0);
    EXPECT_TRUE(game->race().session().flying_start);
    EXPECT_EQ(audio.music_playing, 1);
    EXPECT_EQ(game->sound().song(), 0);
    EXPECT_EQ(game->overlays().fade_in_ticks(), 0u);
}

TEST_F(GameFrame, RaceFromTheCommandLineHasACountdownAndNoFlyingStart) {
    start(GameOptions{true, false, false, false, 1, 5});
    EXPECT_TRUE(game->countdown().running());
    EXPECT_EQ(game->race().session().laps, 5);
    EXPECT_FALSE(game->race().session().flying_start);
    EXPECT_FALSE(game->race().session().no_countdown);
    EXPECT_EQ(audio.music_playing, 0) << "the race song waits for GO";
}

TEST_F(GameFrame, ArcadeRaceFromTheCommandLine) {
    start(GameOptions{false, true, false, false, 1, 3});
    EXPECT_TRUE(game->race().arcade());
    EXPECT_FALSE(game->race().computer_drives(1));
    EXPECT_EQ(game->race().session().laps, 3);
    EXPECT_TRUE(game->countdown().running());
}

}  // namespace
