// The way from a race to the menu and into the next race, with the real menu
// loop reading queued events on a clock that moves on with every read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

#include "frontend/menu_names.h"
#include "game_test_support.h"
#include "net/net_link.h"
#include "store/data_path.h"

namespace {

// Events the clock hands to SDL once their time has come, so text arrives
// while the menu has text input switched on, as typing does.
std::vector<std::pair<uint32_t, SDL_Event>> g_script;

uint32_t moving_clock() {
    game_test::g_now += 15;
    while (!g_script.empty() && g_script.front().first <= game_test::g_now) {
        SDL_PushEvent(&g_script.front().second);
        g_script.erase(g_script.begin());
    }
    return game_test::g_now;
}

SDL_Event key_event(SDL_Scancode sc, SDL_Keycode sym) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = sc;
    ev.key.keysym.sym = sym;
    return ev;
}

SDL_Event text_event(const char* t) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    std::strncpy(ev.text.text, t, sizeof ev.text.text - 1);
    return ev;
}

class MenuFlow : public game_test::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        use_shipped_tracks();
        std::remove(names_file_path().c_str());
        start(game_test::GameOptions{true, false, false, false, 1, 0});
        set_tick_source(moving_clock);
    }
    void push_key(SDL_Scancode sc, SDL_Keycode sym) {
        SDL_Event ev = key_event(sc, sym);
        SDL_PushEvent(&ev);
    }
    // Each event 100 ms after the one before.
    void script(std::vector<SDL_Event> events) {
        g_script.clear();
        uint32_t t = game_test::g_now;
        for (const SDL_Event& e : events) g_script.push_back({t += 100, e});
    }
};

TEST_F(MenuFlow, EscapeOpensTheMenuWhichStartsTheChosenRaceUnderTheTypedNames) {
    ASSERT_EQ(game->stage().slot(), 1);
    EXPECT_EQ(game->race().racer(1).name, "") << "-fast never asks for names";
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);  // the race's: to the menu
    script({key_event(SDL_SCANCODE_F1, SDLK_F1), text_event("Vuz "),
            key_event(SDL_SCANCODE_RETURN, SDLK_RETURN),  // ends the entry only
            key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_2, SDLK_2),
            key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
    game->frame();
    ASSERT_TRUE(g_script.empty());

    EXPECT_TRUE(game->running());
    EXPECT_EQ(game->stage().slot(), 2);
    EXPECT_EQ(game->race().session().laps, 5);
    EXPECT_FALSE(game->race().session().flying_start);
    EXPECT_TRUE(game->countdown().running());
    EXPECT_NE(game->overlays().fade_in_ticks(), 0u) << "the race fades in after the start sequence";
    EXPECT_EQ(game->clock().step_accumulator_ms, 0u);
    EXPECT_EQ(game->race().racer(1).name, "TovanVuz") << "trimmed when the menu is left";
    EXPECT_EQ(game->race().racer(2).name, "Rasmo");
    EXPECT_EQ(test_env::read_text(names_file_path()), "TovanVuz\nRasmo\n");
    EXPECT_EQ(audio.in_race, 1);
}

// The menu holds no track picture: a race after it on the same track has its
// picture back, shown; one on another track has that track's.
TEST_F(MenuFlow, TheTracksPictureComesBackAfterTheMenu) {
    ASSERT_TRUE(game->stage().showing_picture());
    for (auto [key, sym, slot] : {std::tuple{SDL_SCANCODE_1, SDLK_1, 1}, {SDL_SCANCODE_3, SDLK_3, 3}}) {
        SCOPED_TRACE(slot);
        push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        script({key_event(key, sym), key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
        game->frame();
        ASSERT_TRUE(g_script.empty());
        EXPECT_EQ(game->stage().slot(), slot);
        EXPECT_TRUE(game->stage().showing_picture());
        EXPECT_NE(game->stage().picture().texture, nullptr);
        EXPECT_EQ(game->stage().shown().texture, game->stage().picture().texture);
        EXPECT_FALSE(game->stage().picture_deferred());
    }
}

// The names file failing to save is said on standard error and, in the race
// the menu starts, on screen.
TEST_F(MenuFlow, NamesThatCannotBeSavedAreReportedInTheRace) {
    std::remove(names_file_path().c_str());
    std::filesystem::create_directories(names_file_path());  // a folder in the file's place
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    script({key_event(SDL_SCANCODE_2, SDLK_2), key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
    testing::internal::CaptureStderr();
    game->frame();
    const std::string err = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(names_file_path());
    EXPECT_EQ(err, "could not write last_player_names.txt: is a directory\n");
    ASSERT_EQ(game->overlays().problems().lines, std::vector<std::string>{"Player names not saved: is a directory"});
    EXPECT_NE(game->overlays().problems().shown_at, 0u) << "shown from the race's first frame";
    EXPECT_EQ(problem_notice_alpha(game->overlays().problems(), game->overlays().problems().shown_at + 100), 255);
}

// A race left for the menu during its countdown takes its countdown with
// it: the practice chosen next starts without a stray beep.
TEST_F(MenuFlow, LeavingDuringTheCountdownStopsItAndItsBeeps) {
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    script({key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_2, SDLK_2),
            key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
    game->frame();
    ASSERT_TRUE(game->countdown().running()) << "a race of 3 laps, counting down";
    const int32_t beeps = audio.beep_count.load();
    ASSERT_GE(beeps, 1);
    ASSERT_GT(audio.beep_volume, 0.0f);

    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);  // mid-countdown: to the menu
    script({key_event(SDL_SCANCODE_P, SDLK_p), key_event(SDL_SCANCODE_2, SDLK_2),
            key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
    game->frame();
    ASSERT_TRUE(g_script.empty());
    EXPECT_FALSE(game->countdown().running());
    EXPECT_TRUE(game->race().session().no_countdown) << "practice";
    EXPECT_EQ(audio.beep_count.load(), beeps + 1) << "only the beep that silences the last one";
    EXPECT_EQ(audio.beep_volume, 0.0f);
    for (int i = 0; i < 5; ++i) {
        game_test::g_now += 1000;
        game->frame();
    }
    EXPECT_EQ(audio.beep_count.load(), beeps + 1) << "and no beep is owed afterwards";
    EXPECT_EQ(game->countdown().look(game_test::g_now).index, -1) << "nor a GO to show";
}

// A lap count added to the table is offered by the menu, reached with R and
// raced: nothing else names how many counts there are.
TEST_F(MenuFlow, AFourthLapCountInTheTableIsChosenAndRaced) {
    start(game_test::GameOptions{true, false, false, false, 1, 0}, {3, 5, 10, 20});
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Race (at the first count), then R steps to 5, 10 and 20.
    script({key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_R, SDLK_r),
            key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_2, SDLK_2),
            key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
    testing::internal::CaptureStdout();
    game->frame();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(g_script.empty());
    EXPECT_NE(out.find("menu: race of 20 laps on track 2\n"), std::string::npos) << out;
    EXPECT_EQ(game->race().session().laps, 20);
    EXPECT_FALSE(game->race().session().flying_start);
    EXPECT_TRUE(game->countdown().running());
}

// "Host a network race" with a race chosen: the game waits on the grid of
// that track for a player; Esc goes back to the menu and lets the port go.
TEST_F(MenuFlow, HostingFromTheMenuWaitsOnTheChosenTrackUntilEscape) {
    game_test::GameOptions o{true, false, false, false, 1, 0};
    o.net_port = 0;  // any free port
    start(o);
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    script({key_event(SDL_SCANCODE_R, SDLK_r), key_event(SDL_SCANCODE_3, SDLK_3), key_event(SDL_SCANCODE_H, SDLK_h)});
    testing::internal::CaptureStdout();
    game->frame();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(g_script.empty());
    EXPECT_NE(out.find("menu: hosting a network race\nmenu: race of 3 laps on track 3\n"), std::string::npos) << out;
    ASSERT_EQ(game->network().phase(), NetPhase::waiting);
    EXPECT_TRUE(game->network().hosting());
    EXPECT_EQ(game->network().link().state, LinkState::listening);
    EXPECT_EQ(game->stage().slot(), 3);
    EXPECT_EQ(game->network().link().cfg.hello.choice.laps, 3);
    EXPECT_EQ(game->network().link().cfg.hello.name, "Tovan");
    ASSERT_FALSE(game->overlays().lines().empty());
    EXPECT_EQ(game->overlays().lines()[0].rfind("Waiting for a player to join on UDP port ", 0), 0u);
    game->frame();
    EXPECT_FALSE(game->countdown().running()) << "no race while waiting";

    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);  // back to the menu
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);  // the menu's: quit
    game->frame();
    EXPECT_FALSE(game->running());
    EXPECT_FALSE(game->network().active());
    EXPECT_TRUE(game->overlays().lines().empty());
}

// Joining from the menu takes the address typed into "join:" (kept for the
// next visit); a host that never answers sends the game back to the menu,
// which says so.
TEST_F(MenuFlow, JoiningFromTheMenuReachesForTheTypedAddress) {
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    script({key_event(SDL_SCANCODE_J, SDLK_j), text_event("127.0.0.1:9"), key_event(SDL_SCANCODE_RETURN, SDLK_RETURN)});
    testing::internal::CaptureStdout();
    game->frame();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(g_script.empty());
    EXPECT_NE(out.find("menu: joining 127.0.0.1:9\n"), std::string::npos) << out;
    ASSERT_EQ(game->network().phase(), NetPhase::waiting);
    EXPECT_FALSE(game->network().hosting());
    EXPECT_EQ(game->network().link().target, "127.0.0.1:9");
    EXPECT_EQ(game->network().link().cfg.hello.name, "Rasmo") << "the joining player is blue";

    // Nobody answers on port 9: after the connect time-out, the menu. Its
    // Escape, typed a while later, ends the game.
    g_script = {{game_test::g_now + kConnectTimeoutMs + 1000, key_event(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}};
    game_test::g_now += kConnectTimeoutMs;
    game->frame();
    ASSERT_TRUE(g_script.empty());
    EXPECT_FALSE(game->running());
    EXPECT_FALSE(game->network().active());
    ASSERT_FALSE(game->overlays().problems().lines.empty());
    EXPECT_EQ(game->overlays().problems().lines[0], "no answer from 127.0.0.1:9");
}

TEST_F(MenuFlow, QuittingTheMenuEndsTheGameAndStillKeepsTheNames) {
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);  // the menu's: quit
    game->frame();
    EXPECT_FALSE(game->running());
    EXPECT_EQ(test_env::read_text(names_file_path()), "Tovan\nRasmo\n");
}

}  // namespace
