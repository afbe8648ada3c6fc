// In-race keys and the track flow of a running game.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "game_test_support.h"
#include "png_fixture.h"
#include "render/picture_preload.h"
#include "render/render_settings.h"
#include "sim/car.h"

using game_test::GameOptions;
using game_test::GameTest;

namespace {

// Every test here begins in practice (0 laps) on slot 1 of the shipped tracks.
class GameKeys : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        use_shipped_tracks();
        start(GameOptions{true, false, false, false, 1, 0});
    }
    // Returns everything printed during the one frame that handles the key. Comparing it whole
    // therefore also proves that nothing else was logged, and an empty string means the key was
    // ignored.
    std::string key_log(SDL_Scancode s) {
        testing::internal::CaptureStdout();
        press(s);
        frame_at(game_test::g_now + 16);
        return testing::internal::GetCapturedStdout();
    }
    // Queued behind an Escape, this ends the menu that the Escape opens. The menu reads events of
    // its own inside the frame, so frame_at comes back only once the menu has been left.
    void push_quit() {
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
    }
};

TEST_F(GameKeys, CurrentSlotRestartsKeepingGhostsAnotherSlotWipesThem) {
    ASSERT_EQ(game->stage().slot(), 1);
    // A ghost and a best lap are planted so that keeping them and wiping them can be told apart:
    // an untouched practice start has nothing to lose.
    edit_race([](RaceState& r) {
        r.red.progress.ghost.resize(5);
        r.red.progress.best_lap_ms = 41000;
    });
    key_log(SDL_SCANCODE_1);
    EXPECT_EQ(game->race().racer(1).progress.ghost.size(), 5u);
    EXPECT_EQ(game->race().racer(1).progress.best_lap_ms, 41000u);
    EXPECT_EQ(game->stage().slot(), 1);

    key_log(SDL_SCANCODE_4);
    EXPECT_EQ(game->stage().slot(), 4);
    EXPECT_TRUE(game->race().racer(1).progress.ghost.empty());
    EXPECT_EQ(game->race().racer(1).progress.best_lap_ms, 0u);
}

TEST_F(GameKeys, EscapeInPracticeOpensTheMenuAndQuittingItEndsTheGame) {
    press(SDL_SCANCODE_ESCAPE);
    push_quit();  // read by the menu
    frame_at(game_test::g_now + 16);
    EXPECT_FALSE(game->running());
}

TEST_F(GameKeys, EscapeAfterAFinisherGoesToGameOverThenToTheMenuPath) {
    // With laps set and one car home this is a race in progress, not practice, so the first Escape
    // ends the race instead of opening the menu. Only the second one, pressed at game over, leads
    // there.
    edit_race([](RaceState& r) {
        r.session.laps = 3;
        r.session.first_finish_ticks = game_test::g_now;
        r.red.progress.finish_ticks = game_test::g_now;
    });
    key_log(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(game->race().session().race_over);
    EXPECT_TRUE(game->running());
    press(SDL_SCANCODE_ESCAPE);
    push_quit();  // read by the menu
    frame_at(game_test::g_now + 16);
    EXPECT_FALSE(game->running());
}

TEST_F(GameKeys, AtGameOverOnlyTheWaysOutAct) {
    edit_race([](RaceState& r) {
        r.session.race_over = 1;
        r.session.race_over_ticks = game_test::g_now;
    });
    // The settings are noted first, so the checks hold whatever the defaults are.
    bool ghosts = game->screen().ghosts_shown(), vsync = game->vsync();
    key_log(SDL_SCANCODE_G);
    key_log(SDL_SCANCODE_F9);
    EXPECT_EQ(key_log(SDL_SCANCODE_4), "");
    EXPECT_EQ(game->screen().ghosts_shown(), ghosts);
    EXPECT_EQ(game->vsync(), vsync);
    EXPECT_EQ(game->stage().slot(), 1);
    int song = game->sound().song();
    // Backspace is one of the ways out and is tried last, because it leaves the game-over state
    // that the checks above depend on.
    EXPECT_EQ(key_log(SDL_SCANCODE_BACKSPACE), "race restarted\n");
    EXPECT_FALSE(game->race().session().race_over);
    EXPECT_NE(game->sound().song(), song) << "a new song after game over";
}

TEST_F(GameKeys, MusicVolumeIsClampedAndLogged) {
    // Starting just inside each end makes one key press overshoot it, so the result shows the
    // clamp: 0% and 100%, not a value outside the range.
    game->sound().set_volume(0.02f);
    EXPECT_EQ(key_log(SDL_SCANCODE_F11), "music volume: 0%\n");
    EXPECT_FLOAT_EQ(audio.music_volume, 0.0f);
    game->sound().set_volume(0.98f);
    EXPECT_EQ(key_log(SDL_SCANCODE_F12), "music volume: 100%\n");
    EXPECT_FLOAT_EQ(game->sound().volume(), 1.0f);
    EXPECT_EQ(key_log(SDL_SCANCODE_F10), "music volume: 30%\n");
}

TEST_F(GameKeys, SoloViewsSwitchDirectlyAndBack) {
    EXPECT_EQ(key_log(SDL_SCANCODE_F2), "view: P2 solo\n");
    EXPECT_EQ(game->screen().view(1).viewport.w, 0);
    EXPECT_EQ(game->screen().view(2).viewport.w, 1280);
    // From one solo view the other player's key goes straight to the other solo view; pressing the
    // key of the view already shown brings back the split. A hidden view has a viewport of width
    // 0, and each split view gets half of the 1280.
    EXPECT_EQ(key_log(SDL_SCANCODE_F1), "view: P1 solo\n");
    EXPECT_EQ(game->screen().mode(), ViewMode::p1_solo);
    EXPECT_EQ(key_log(SDL_SCANCODE_F1), "view: split\n");
    EXPECT_EQ(game->screen().view(1).viewport.w, 640);
}

TEST_F(GameKeys, ShiftGWithoutSavedGhostsStillSwitchesPlaybackOn) {
    // The modifier is read from SDL's global state, not from the pushed key event, so it is set
    // around the press and cleared again before it can affect other keys.
    SDL_SetModState(KMOD_LSHIFT);
    EXPECT_EQ(key_log(SDL_SCANCODE_G), "ghost: saved personal best (on)\n");
    SDL_SetModState(KMOD_NONE);
    EXPECT_TRUE(game->screen().ghosts_shown());
    EXPECT_EQ(game->overlays().notice().text, "Best-Lap Ghost-Car ON");
}

TEST_F(GameKeys, TogglesLogTheirNewState) {
    struct Case {
        SDL_Scancode key;
        const char* log;
    } cases[] = {
        {SDL_SCANCODE_G, "ghost: on\n"},
        {SDL_SCANCODE_K, "sound effects: off\n"},
        {SDL_SCANCODE_M, "music: off\n"},
        {SDL_SCANCODE_P, "panning: on (smooth)\n"},
        {SDL_SCANCODE_F3, "P1 reverse-turn-swap: off\n"},
        {SDL_SCANCODE_F6, "P2 accelerate inverted: on\n"},
        {SDL_SCANCODE_F7, "ghost sprite: alternative\n"},
        {SDL_SCANCODE_L, "flying start: off\n"},
    };
    // All the keys go to one running game in this order, so each expected line is the first change
    // away from the starting setting, and the checks below see the sum of them.
    for (const Case& c : cases) EXPECT_EQ(key_log(c.key), c.log);
    EXPECT_EQ(audio.effects_on, 0);
    EXPECT_EQ(game->overlays().notice().text, "Alternative Ghost-Car");
    EXPECT_FALSE(game->race().session().flying_start);
    EXPECT_EQ(game->race().racer(1).progress.awaiting_flying_start, 0) << "L restarts from a standstill";
    // These two are globals that outlive the game object, so they are put back for the tests that
    // follow.
    smooth_panning = false;
    alt_ghost_sprite = false;
}

TEST_F(GameKeys, PageUpZoomsIn) {
    std::string log = key_log(SDL_SCANCODE_PAGEUP);
    EXPECT_EQ(zoom_level, 1);
    // rfind with position 0 can match only at the start, so this checks the beginning of the line
    // and leaves the rest of it open.
    EXPECT_EQ(log.rfind("zoom: level 0 -> 1 ", 0), 0u) << log;
}

TEST_F(GameKeys, NextSongKeyAfterAFreshStartMovesOnFromSongZero) {
    ASSERT_EQ(game->sound().song(), 0) << "the first song of a run is song 0";
    EXPECT_EQ(key_log(SDL_SCANCODE_N), "music: next track\n");
    EXPECT_NE(game->sound().song(), 0);
    EXPECT_EQ(game->overlays().notice().text, "Next Song");
    EXPECT_TRUE(game->sound().song_started());
}

TEST_F(GameKeys, MusicSwitchedOffStaysOffThroughPracticeRestartsWithANewSong) {
    EXPECT_EQ(key_log(SDL_SCANCODE_M), "music: off\n");
    ASSERT_EQ(audio.music_playing, 0);
    // L restarts with the flying start switched off, then on again, and 1 restarts the current
    // slot. Each of these practice restarts picks a new song, the moment at which music could
    // wrongly come back on.
    for (SDL_Scancode restart : {SDL_SCANCODE_L, SDL_SCANCODE_L, SDL_SCANCODE_1}) {
        int song = game->sound().song();
        key_log(restart);
        // Practice has no countdown and starts its music at once, so this confirms that the
        // restart took the path where the switch matters.
        ASSERT_TRUE(game->race().session().no_countdown);
        EXPECT_NE(game->sound().song(), song) << "a new song was chosen";
        EXPECT_EQ(audio.music_playing, 0) << SDL_GetScancodeName(restart);
    }
}

// Does not bring in the shipped tracks: each test writes the few files it needs under tracks/, and
// the digit that begins a file's name is its slot.
class GameFlow : public GameTest {
  protected:
    // Writes a small valid track, 12 cells wide and 8 high: a closed loop of road one cell wide
    // around a block of grass.
    void write_track(const std::string& path) {
        test_env::write_text(path,
                             "12 8\n"
                             "gggggggggggg\n"
                             "g..........g\n"
                             "g.*......!.g\n"
                             "g.gggggggg.g\n"
                             "g.gggggggg.g\n"
                             "g.gggggggg.g\n"
                             "g..........g\n"
                             "gggggggggggg\n");
    }
};

TEST_F(GameFlow, MissingCommandLineSlotFallsBackToTheFirstThatLoads) {
    write_track("tracks/2_small.trk");
    testing::internal::CaptureStderr();
    // Slot 9 has no file, and slot 2 holds the only track there is, so the fallback must pass over
    // the empty slot 1 to find it.
    start(GameOptions{true, false, false, false, 9, 0});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("track 9 not found, picking default\n"), std::string::npos) << err;
    EXPECT_EQ(game->stage().slot(), 2);
    EXPECT_EQ(game->stage().path(), "tracks/2_small.trk");
}

TEST_F(GameFlow, NoTracksFolderUsesTheBuiltInOval) {
    start(GameOptions{true, false, false, false, 0, 0});
    EXPECT_EQ(game->stage().track().width, 120);
    EXPECT_EQ(game->stage().track().height, 72);
    // An empty path and slot 0 are how the stage marks a track that came from no file.
    EXPECT_TRUE(game->stage().path().empty());
    EXPECT_EQ(game->stage().slot(), 0);
    EXPECT_NE(game->stage().shown().texture, nullptr);
}

TEST_F(GameFlow, APictureBesideTheTrackIsShownAndTSwitchesToTheRaster) {
    write_track("tracks/1_small.trk");
    // 96x64 is 8 pixels for each cell of the 12x8 grid. The width of 96 checked below is therefore
    // the picture's own, in pixels and not in cells.
    SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(img, nullptr, SDL_MapRGBA(img->format, 10, 200, 30, 255));
    ASSERT_EQ(IMG_SavePNG(img, "tracks/1_small.png"), 0);
    SDL_FreeSurface(img);
    start(GameOptions{true, false, false, false, 1, 0});
    EXPECT_TRUE(game->stage().showing_picture());
    EXPECT_EQ(game->stage().shown().texture, game->stage().picture().texture);
    EXPECT_EQ(game->stage().shown().width, 96);
    // Capturing begins after the start, so only what the T key prints is compared.
    testing::internal::CaptureStdout();
    press(SDL_SCANCODE_T);
    frame_at(1016);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "track view: raster\n");
    EXPECT_FALSE(game->stage().showing_picture());
    EXPECT_EQ(game->stage().shown().texture, game->stage().raster().texture);
}

// On a start with the intro, the first track's picture is left out while the
// intro and the menu run (it would be a track's worth of memory, and the menu
// may choose another track): an intro quit at once never loads it.
TEST_F(GameFlow, TheIntroLeavesTheFirstTracksPictureOut) {
    write_track("tracks/1_small.trk");
    SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(img, nullptr, SDL_MapRGBA(img->format, 10, 200, 30, 255));
    ASSERT_EQ(IMG_SavePNG(img, "tracks/1_small.png"), 0);
    SDL_FreeSurface(img);
    // The key must be queued before start, because the intro runs inside that call.
    press(SDL_SCANCODE_ESCAPE);  // read by the intro: the game ends after it
    testing::internal::CaptureStderr();
    start(GameOptions{false, false, false, false, 0, 0});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(game->running());
    EXPECT_EQ(game->stage().path(), "tracks/1_small.trk");
    EXPECT_EQ(game->stage().picture().texture, nullptr);
    EXPECT_EQ(game->stage().shown().texture, game->stage().raster().texture);
    // The flag tells a picture that was put off from a track that has none; the null texture above
    // would look the same in both cases.
    EXPECT_TRUE(game->stage().picture_deferred());
}

// A picture that would take gigabytes to decode is refused from its header;
// the track loads and is drawn from its grid.
TEST_F(GameFlow, APictureTooLargeToHoldIsLeftOutAndTheTrackStillLoads) {
    write_track("tracks/1_small.trk");
    // Only a header is written, with no pixel data behind it, so the size must be judged before
    // any decoding. 30000 exceeds the 16384 allowed for a side, and 30000 * 30000 = 900000000 also
    // exceeds the limit for the whole picture.
    ASSERT_TRUE(test_env::write_text("tracks/1_small.png", png_fixture::header_only(30000, 30000)));
    testing::internal::CaptureStderr();
    start(GameOptions{true, false, false, false, 1, 0});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "picture tracks/1_small.png: 30000x30000 pixels is too large (at most 16384 a side and 134217728 "
              "in all), not loaded\n");
    EXPECT_EQ(game->stage().path(), "tracks/1_small.trk");
    EXPECT_EQ(game->stage().picture().texture, nullptr);
    EXPECT_FALSE(game->stage().showing_picture());
    EXPECT_EQ(game->stage().shown().texture, game->stage().raster().texture);
}

// A slot key in the race loads the slot's track with its picture (in place of
// the old picture, whatever their sizes); a track that fails to read keeps the
// old track and picture on the screen.
TEST_F(GameFlow, ASlotKeyBringsItsPictureAndABrokenTrackKeepsTheOldOne) {
    // The red value identifies each picture. Slots 1 and 2 have pictures of the same size, so
    // there only the colour shows that the new one replaced the old; slot 4 brings a change of
    // size as well.
    const struct {
        const char* track;
        int w, h;
        uint8_t red;
    } files[] = {{"tracks/1_small", 96, 64, 10},
                 {"tracks/2_small", 96, 64, 200},
                 {"tracks/4_small", 80, 40, 120},
                 {"tracks/3_broken", 96, 64, 60}};
    for (const auto& f : files) {
        write_track(std::string(f.track) + ".trk");
        SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, f.w, f.h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(img, nullptr, SDL_MapRGBA(img->format, f.red, 100, 30, 255));
        ASSERT_EQ(IMG_SavePNG(img, (std::string(f.track) + ".png").c_str()), 0);
        SDL_FreeSurface(img);
    }
    // Replaces the good grid written by the loop: it promises five rows and has one. The picture
    // beside it stays valid, so a red of 60 on the screen would mean the picture was swapped
    // although the track failed.
    test_env::write_text("tracks/3_broken.trk", "5 5\nggggg\n");
    start(GameOptions{true, false, false, false, 1, 0});
    // the red of the picture shown, read from its texture
    auto shown_red = [&] {
        void* pixels = nullptr;
        int pitch = 0;
        // A failed lock gives -1, which matches none of the expected reds, so the test fails
        // instead of reading a null pointer.
        if (SDL_LockTexture(game->stage().shown().texture, nullptr, &pixels, &pitch) != 0) return -1;
        Uint32 format = 0;
        SDL_QueryTexture(game->stage().shown().texture, &format, nullptr, nullptr, nullptr);
        uint8_t r = 0, g = 0, b = 0;
        // The pixel layout is asked of the texture, as it need not be the RGBA order the file was
        // made with. One pixel is enough, because each picture is filled with a single colour.
        SDL_PixelFormat* pf = SDL_AllocFormat(format);
        SDL_GetRGB(*static_cast<Uint32*>(pixels), pf, &r, &g, &b);
        SDL_FreeFormat(pf);
        SDL_UnlockTexture(game->stage().shown().texture);
        return int(r);
    };
    EXPECT_EQ(shown_red(), 10);
    // Each row is the key, then the slot, width and red expected after it. The order matters: key
    // 3 names the broken track, so its row repeats what key 1 left on the screen just before.
    for (const auto& [key, slot, w, red] : {std::tuple{SDL_SCANCODE_2, 2, 96, 200},
                                            {SDL_SCANCODE_4, 4, 80, 120},
                                            {SDL_SCANCODE_1, 1, 96, 10},
                                            {SDL_SCANCODE_3, 1, 96, 10}}) {
        SCOPED_TRACE(SDL_GetScancodeName(key));
        testing::internal::CaptureStdout();
        press(key);
        frame_at(game_test::g_now + 16);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("failed to load") != std::string::npos, key == SDL_SCANCODE_3) << out;
        EXPECT_EQ(game->stage().slot(), slot);
        EXPECT_TRUE(game->stage().showing_picture());
        EXPECT_EQ(game->stage().shown().texture, game->stage().picture().texture);
        EXPECT_EQ(game->stage().shown().width, w);
        EXPECT_EQ(shown_red(), red);
    }
}

TEST_F(GameFlow, TWithoutAPictureOnlySaysSo) {
    write_track("tracks/1_small.trk");
    start(GameOptions{true, false, false, false, 1, 0});
    testing::internal::CaptureStdout();
    // With no picture to switch to, the key must still answer with a line, so that the press does
    // not seem lost.
    press(SDL_SCANCODE_T);
    frame_at(1016);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "track view: no .png for this track\n");
}

TEST_F(GameFlow, EmptyAndBrokenSlotsKeepTheCurrentTrack) {
    write_track("tracks/1_small.trk");
    test_env::write_text("tracks/3_broken.trk", "5 5\nggggg\n");
    start(GameOptions{true, false, false, false, 1, 0});
    testing::internal::CaptureStdout();
    // Both keys are queued before a single frame, which handles them in the order pressed. Slot 2
    // has no file and slot 3 has one that cannot be read, and each case gets its own message.
    press(SDL_SCANCODE_2);
    press(SDL_SCANCODE_3);
    frame_at(1016);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no track in slot 2\ntrack 3 failed to load\n");
    EXPECT_EQ(game->stage().slot(), 1);
    EXPECT_EQ(game->stage().track().width, 12);
    // The players see why, over the race that goes on.
    EXPECT_EQ(game->overlays().problems().lines,
              std::vector<std::string>{"Track 3 cannot be raced: grid ends after 1 of 5 rows"});
}

}  // namespace
