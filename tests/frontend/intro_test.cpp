// The intro: fitting the picture, the blink on the tick clock, and the loop's
// answer to each kind of event.
#include "frontend/intro.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/music.h"
#include "render/font_set.h"
#include "test_env.h"

namespace {

TEST(IntroFit, PictureKeepsItsAspectCentred) {
    // Picture size, screen size and the expected place. The smaller of the two scales wins: 1024 x
    // 1024 on 1280 x 720 is limited by height, becomes 720 x 720 and leaves (1280 - 720) / 2 = 280
    // on either side. A picture without width gives an empty rectangle, not a division by zero.
    struct Case {
        int pw, ph, W, H;
        SDL_Rect want;
    } cases[] = {
        {1920, 1080, 1280, 720, {0, 0, 1280, 720}},  {1024, 1024, 1280, 720, {280, 0, 720, 720}},
        {2560, 720, 1280, 720, {0, 180, 1280, 360}}, {720, 1440, 1280, 720, {460, 0, 360, 720}},
        {0, 1080, 1280, 720, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const SDL_Rect r = fit_intro_picture(c.pw, c.ph, c.W, c.H);
        EXPECT_EQ(r.x, c.want.x) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.y, c.want.y) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.w, c.want.w) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.h, c.want.h) << c.pw << "x" << c.ph;
    }
}

TEST(IntroBlink, ShowsTheFirst600msOfEverySecond) {
    // The phase is the tick modulo 1000, with 599 still shown and 600 already hidden. 4294967000
    // lies near the top of the 32-bit range and has phase 0, so large ticks must not be mistaken
    // for negative ones.
    for (uint32_t t : {0u, 599u, 1000u, 123456u, 4294967000u}) EXPECT_TRUE(intro_text_visible(t)) << t;
    for (uint32_t t : {600u, 999u, 1600u, 123999u}) EXPECT_FALSE(intro_text_visible(t)) << t;
}

// The events a test queues for a pass of the loop, by pass number.
std::vector<std::vector<SDL_Event>> g_script;
// Counts clock reads, which equals the passes finished, and doubles as the index of the next
// batch.
int g_passes = 0;

// A pass beyond the script queues nothing, so the script's last batch has to end the intro or the
// loop would keep waiting.
void push_batch(size_t pass) {
    if (pass < g_script.size())
        for (SDL_Event ev : g_script[pass]) SDL_PushEvent(&ev);
}

// Stands in for the tick clock: read once per pass after its events were
// drained, it queues the next pass's events, so a test can keep the loop
// running for several passes.
uint32_t scripted_clock() {
    // The count goes up before the push: batch 0 was queued before the loop began, so the first
    // read has to queue batch 1.
    ++g_passes;
    push_batch(g_passes);
    // A constant tick keeps the blink in its visible phase, so frames from different runs can be
    // compared pixel by pixel.
    return 0;
}

// The scancode alone is filled in. The rest is zero, so the event reads as a first press and not
// as a repeat.
SDL_Event key(SDL_Scancode s) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.scancode = s;
    return ev;
}

SDL_Event of_type(uint32_t type) {
    SDL_Event ev{};
    ev.type = type;
    return ev;
}

// Each test gets its own window, renderer, fonts and audio state, and drives the loop through
// queued SDL events instead of real input.
class IntroTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_env::link_game_assets();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        ASSERT_EQ(TTF_Init(), 0);
        window = SDL_CreateWindow("intro", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        open_font_set(fonts, 1.0);
        // Creating the window queues events of its own; they are dropped so that the loop sees
        // nothing but the script.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        g_script.clear();
        g_passes = 0;
    }
    void TearDown() override {
        // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
        close_font_set(fonts);
        release_audio_buffers(audio);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }

    // Runs the intro with the scripted events; the first pass's events are
    // queued before it starts.
    bool run(std::vector<std::vector<SDL_Event>> script) {
        g_script = std::move(script);
        g_passes = 0;
        // The script and counter are set first, since both this push and the clock read from them
        // during the run.
        push_batch(0);
        return run_intro(window, renderer, audio, fonts, fullscreen, scripted_clock);
    }

    // Reads the window's renderer after a run or a drawn frame, tightly packed at four bytes per
    // pixel. Pixel x, y starts at (y * 1280 + x) * 4.
    std::vector<uint8_t> read_back() {
        std::vector<uint8_t> px(size_t(1280) * 720 * 4);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), 1280 * 4);
        return px;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    AudioEngine audio;
    FontSet fonts;
    // Passed to the intro, which flips it on F11, so tests can see the change afterwards.
    bool fullscreen = false;
};

TEST_F(IntroTest, EventsDecideTheAnswer) {
    // Within one batch the order of space and escape does not matter: a wish to start wins even
    // when escape came first. Closing the window answers like escape.
    struct Case {
        const char* what;
        std::vector<SDL_Event> batch;
        bool want;
    } cases[] = {
        {"space then esc in one batch", {key(SDL_SCANCODE_SPACE), key(SDL_SCANCODE_ESCAPE)}, true},
        {"esc", {key(SDL_SCANCODE_ESCAPE)}, false},
        {"mouse button", {of_type(SDL_MOUSEBUTTONDOWN)}, true},
        {"window closed", {of_type(SDL_QUIT)}, false},
        {"esc then space", {key(SDL_SCANCODE_ESCAPE), key(SDL_SCANCODE_SPACE)}, true},
    };
    for (const Case& c : cases) {
        g_passes = 0;
        EXPECT_EQ(run({c.batch}), c.want) << c.what;
        // One read shows that the deciding batch ends the loop in its own pass, after that pass
        // has still asked for the time.
        EXPECT_EQ(g_passes, 1) << c.what;
        // The music starts with the intro and plays on only into the menu.
        wait_for_music_loads();
        EXPECT_FALSE(audio.music.empty()) << c.what;
        // A start leaves the music running for the menu, while leaving the game stops it. The wait
        // above is needed because loading happens on another thread.
        EXPECT_EQ(audio.music_playing, c.want ? 1 : 0) << c.what;
        EXPECT_FLOAT_EQ(audio.music_fade, 0.0015f) << c.what;
    }
}

TEST_F(IntroTest, OtherKeysAndF11KeepItOpen) {
    const bool ok =
        run({{key(SDL_SCANCODE_A), of_type(SDL_MOUSEMOTION)}, {key(SDL_SCANCODE_F11)}, {}, {key(SDL_SCANCODE_SPACE)}});
    EXPECT_TRUE(ok);
    // The passes are an ignored key with mouse motion, F11, nothing at all, and space. Four reads
    // prove that none of the first three ended the loop.
    EXPECT_EQ(g_passes, 4);
    EXPECT_TRUE(fullscreen);
    // The window is checked along with the flag, so a flag flipped without changing the window
    // would fail.
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(IntroTest, MissingPictureLeavesABlackScreen) {
    const std::string empty = test_env::work_dir() + "/no_art";
    std::filesystem::create_directories(empty);
    // The picture is opened by a path relative to the working directory, so moving to an empty
    // folder is what makes it missing.
    ASSERT_EQ(chdir(empty.c_str()), 0);
    testing::internal::CaptureStderr();
    const bool ok = run({{key(SDL_SCANCODE_ESCAPE)}});
    const std::string err = testing::internal::GetCapturedStderr();
    // The directory is restored before the expectations, because later tests in this process rely
    // on it.
    ASSERT_EQ(chdir(test_env::work_dir().c_str()), 0);
    EXPECT_FALSE(ok);
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // output begins with the message.
    EXPECT_EQ(err.rfind("intro image: ", 0), 0u) << err;
    const std::vector<uint8_t> px = read_back();
    EXPECT_EQ(px[(size_t(360) * 1280 + 640) * 4], 0);
}

TEST_F(IntroTest, WhatWaitsForTheFirstFrameRunsOnceAfterIt) {
    // Both lengths are needed: the callback must still run when the very first pass ends the
    // intro, and must not run again when more passes follow.
    for (bool keep_open : {false, true}) {
        std::vector<std::vector<SDL_Event>> script = {{key(SDL_SCANCODE_ESCAPE)}};
        if (keep_open) script = {{key(SDL_SCANCODE_A)}, {}, {key(SDL_SCANCODE_SPACE)}};
        // This repeats the setup of run() by hand, since that helper takes no callback.
        g_script = script;
        g_passes = 0;
        push_batch(0);
        std::vector<int> ran_at;
        run_intro(window, renderer, audio, fonts, fullscreen, scripted_clock, [&] { ran_at.push_back(g_passes); });
        // One entry of value 1 says two things: it ran once, and after the first pass had read the
        // clock but before the second did.
        EXPECT_EQ(ran_at, std::vector<int>{1}) << keep_open;
    }
}

TEST_F(IntroTest, APreloadedPictureIsShownAsOneLoadedByTheIntro) {
    ASSERT_FALSE(run({{key(SDL_SCANCODE_ESCAPE)}}));
    const std::vector<uint8_t> loaded_here = read_back();
    // The picture is now ready before the intro starts, and the next run takes it instead of
    // loading its own.
    preload_intro_picture();
    testing::internal::CaptureStderr();
    ASSERT_FALSE(run({{key(SDL_SCANCODE_ESCAPE)}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Comparing inside EXPECT_TRUE keeps a failure from printing two buffers of 3,686,400 bytes.
    EXPECT_TRUE(read_back() == loaded_here);

    // Without the picture, the intro itself still says so, once.
    const std::string empty = test_env::work_dir() + "/no_art";
    std::filesystem::create_directories(empty);
    ASSERT_EQ(chdir(empty.c_str()), 0);
    testing::internal::CaptureStderr();
    // A failed preload has to stay quiet and leave the report to the intro, otherwise the message
    // would appear twice.
    preload_intro_picture();
    const bool ok = run({{key(SDL_SCANCODE_ESCAPE)}});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(test_env::work_dir().c_str()), 0);
    EXPECT_FALSE(ok);
    // The intro's music, missing here too, may say so first, from its thread.
    const size_t first = err.find("intro image: ");
    EXPECT_NE(first, std::string::npos) << err;
    // Searching again from just past the first match and finding nothing means the message
    // appeared exactly once.
    EXPECT_EQ(err.find("intro image: ", first + 1), std::string::npos) << err;
}

// The preload hands an opaque picture over without its alpha, to be copied
// instead of blended: a translucent one must keep it, or it would show brighter.
TEST_F(IntroTest, APreloadedTranslucentPictureIsStillBlended) {
    const std::string folder = test_env::work_dir() + "/translucent";
    std::filesystem::create_directories(folder + "/art");
    // 64 x 36 has the same shape as the screen, so it fills 1280 x 720 without bars and its halves
    // meet at x = 640.
    SDL_Surface* art = SDL_CreateRGBSurfaceWithFormat(0, 64, 36, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(art, nullptr);
    SDL_FillRect(art, nullptr, SDL_MapRGBA(art->format, 200, 100, 50, 255));
    const SDL_Rect half{0, 0, 32, 36};
    // Filling a surface overwrites pixels without blending, so the left half really stores alpha
    // 128 beside the same colour.
    SDL_FillRect(art, &half, SDL_MapRGBA(art->format, 200, 100, 50, 128));
    ASSERT_EQ(IMG_SavePNG(art, (folder + "/art/intro.png").c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(art);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // The first run has no preload and gives the reference picture that the preloaded one must
    // equal.
    ASSERT_FALSE(run({{key(SDL_SCANCODE_ESCAPE)}}));
    const std::vector<uint8_t> loaded_here = read_back();
    preload_intro_picture();
    ASSERT_FALSE(run({{key(SDL_SCANCODE_ESCAPE)}}));
    const std::vector<uint8_t> preloaded = read_back();
    ASSERT_EQ(chdir(test_env::work_dir().c_str()), 0);
    EXPECT_TRUE(preloaded == loaded_here);
    // the translucent half is darker than the opaque one
    const uint8_t* left = &preloaded[(size_t(360) * 1280 + 100) * 4];
    const uint8_t* right = &preloaded[(size_t(360) * 1280 + 1180) * 4];
    // Blended over black, the left half's red is about 200 * 128 / 255 = 100 against 200 on the
    // right. The margin of 40 leaves room for rounding but fails if alpha was lost and both halves
    // show 200.
    EXPECT_LT(left[0] + 40, right[0]);
}

TEST_F(IntroTest, FrameFitsThePictureAndBlinksTheLine) {
    // A plain 1024 x 1024 picture: black bars left and right of 720 x 720.
    SDL_Texture* pic = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1024, 1024);
    ASSERT_NE(pic, nullptr);
    SDL_SetRenderTarget(renderer, pic);
    SDL_SetRenderDrawColor(renderer, 40, 200, 90, 255);
    SDL_RenderClear(renderer);
    // Drawing returns to the window before the frame is made, as that is where read_back looks.
    SDL_SetRenderTarget(renderer, nullptr);

    // Counts pixels of the text's yellow. The picture's red of 40 and the black bars stay far
    // below the threshold, so neither adds to the count.
    auto yellow_pixels = [](const std::vector<uint8_t>& px) {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 230 && px[i + 1] > 200 && px[i + 2] < 120;
        return n;
    };
    auto rgb = [](const std::vector<uint8_t>& px, int x, int y) {
        const uint8_t* p = &px[(size_t(y) * 1280 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // 7300 has phase 300, inside the visible 600 ms, while 7600 below has phase 600, the first
    // hidden tick.
    draw_intro_frame(renderer, pic, 1024, 1024, 1280, 720, fonts, 7300);
    std::vector<uint8_t> shown = read_back();
    // The four samples stand on both sides of each edge: the picture covers x 280 to 999, and one
    // pixel further out must be black.
    EXPECT_EQ(rgb(shown, 279, 100), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(shown, 280, 100), (std::vector<int>{40, 200, 90}));
    EXPECT_EQ(rgb(shown, 999, 100), (std::vector<int>{40, 200, 90}));
    EXPECT_EQ(rgb(shown, 1000, 100), (std::vector<int>{0, 0, 0}));
    EXPECT_GT(yellow_pixels(shown), 200);

    draw_intro_frame(renderer, pic, 1024, 1024, 1280, 720, fonts, 7600);
    EXPECT_EQ(yellow_pixels(read_back()), 0);
    SDL_DestroyTexture(pic);
}

}  // namespace
