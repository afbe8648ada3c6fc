// One whole menu frame on the software renderer, pixels read back at the
// places the layout gives.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../render/render_harness.h"
#include "frontend/menu_visuals.h"

namespace {

// Adds a loaded menu to the render harness: the visuals hold the textures, the state holds the
// choices, and tests change the state before drawing.
class MenuFrame : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        std::error_code ec;
        // Thumbnails kept by an earlier run are removed before the visuals open, so each test
        // starts alike. The error code keeps a failure from throwing.
        std::filesystem::remove_all(test_env::work_dir() + "/.cache", ec);
        test_env::link_game_assets();
        open_menu_visuals(renderer, v);
        // The last argument is the time the menu opened. Later times count from it, so a draw at
        // 1500 is 500 ms in.
        s = make_menu_state(1280, 720, 1280, 720, false, 1000);
        s.names[0] = {"Vuz", 3};
        s.names[1] = {"Kiri", 4};
        // Names are turned into textures separately from the state, so this has to follow a change
        // of text; it also gives the caret its place.
        for (int f = 0; f < 2; ++f) render_name(renderer, v, f, s.names[f]);
    }
    void TearDown() override {
        // The menu's textures go before the base class tears down the renderer that owns them.
        release_menu_visuals(v);
        RenderTest::TearDown();
    }
    void draw(uint32_t now, float overlay = 0) {
        menu_frame(renderer, s, v, now, overlay, false);
        read_back();
    }
    // The tolerance applies to red, green and blue separately and is inclusive.
    bool near(Pixel p, SDL_Color c, int tol = 6) const {
        return std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol;
    }
    // Whether some pixel of the region has the colour.
    bool has_colour(SDL_Rect r, SDL_Color c, int tol = 12) const {
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (near(at(x, y), c, tol)) return true;
        return false;
    }
    MenuVisuals v;
    MenuState s;
};

TEST_F(MenuFrame, SettledFrameShowsTheChoicesInTheirColours) {
    // Cards 0 and 1 are both indexed below, so the test has to stop here with fewer.
    ASSERT_GE(v.cards.size(), 2u) << "the shipped tracks have pictures";
    ASSERT_NE(v.practice.tex, nullptr);
    s.selected_card = 1;
    // A card's place in the row and its track slot are separate numbers, so both are set to agree.
    s.selected_slot = v.cards[1].slot;
    s.focus = 0;
    // The blink starts at the time of the second frame, so the caret is in its visible phase
    // there.
    s.caret_since = 5000;
    draw(4000);  // the button starts fading in with the first frame that has a track
    // The button takes 500 ms to fade in, so 1000 ms after the first frame it is fully opaque.
    draw(5000);

    // Background gradient, away from everything else.
    Pixel bg = at(4, 200);
    // Row 200 of rows 0 to 719 gives t = 0.278, so about 11, 19.5 and 49.8 are expected.
    double t = 200 / 719.0;
    EXPECT_NEAR(bg.r, 6 + 18 * t, 2);
    EXPECT_NEAR(bg.g, 10 + 34 * t, 2);
    EXPECT_NEAR(bg.b, 32 + 64 * t, 2);

    MenuGeometry g = menu_geometry(v);
    SDL_Rect c = content_rect(1280, 720);
    std::vector<SDL_Rect> cards = layout_card_row(g.cards, c);
    SDL_Rect chosen = card_frame_rect(cards[1]), other = card_frame_rect(cards[0]);
    // The middle of the top edge is sampled because it lies on the frame itself, away from corners
    // and picture.
    EXPECT_TRUE(near(at(chosen.x + chosen.w / 2, chosen.y), kGold)) << "the chosen card's frame is gold";
    EXPECT_TRUE(near(at(other.x + other.w / 2, other.y), kMuted));

    SDL_Rect practice = mode_item_rect(0, g.mode, c), race = mode_item_rect(1, g.mode, c);
    EXPECT_TRUE(has_colour(practice, kGold));
    // The absence of gold matters as much as its presence opposite: it proves that one mode at a
    // time is marked.
    EXPECT_FALSE(has_colour(race, kGold));
    EXPECT_TRUE(has_colour(race, kMuted));

    // The red name is focused: its caret stands right after "Vuz".
    NameRow red = name_row(0, g.labels[0], c, 1280, 720, 1280, 720);
    EXPECT_TRUE(
        has_colour(SDL_Rect{red.text_left_px + v.names[0].caret_x, red.text_centre_px - 2, 3, 4}, kCaretColour, 2));
    EXPECT_TRUE(has_colour(SDL_Rect{red.label.x, red.label.y, g.labels[0].w, g.labels[0].h}, kRedLabel, 20));

    // The start button has faded in over the middle column.
    SDL_Rect start = start_button_rect(c, v.start.aspect);
    // An eighth of the width from the left is on the button's face but clear of the label in its
    // middle.
    Pixel centre_left = at(start.x + start.w / 8, start.y + start.h / 2);
    EXPECT_GT(centre_left.r, 150) << "orange button face";

    SDL_Rect hdr = header_rect(c, v.hw, v.hh);
    EXPECT_GT(changed_box(hdr, bg, 40).w, hdr.w / 2) << "the settled title spans its rectangle";
}

TEST_F(MenuFrame, BeforeTheHeaderSettlesOnlyItAndTheCreditsShow) {
    s.selected_card = 0;
    s.selected_slot = 1;
    draw(1500);  // 500 ms in
    MenuGeometry g = menu_geometry(v);
    SDL_Rect c = content_rect(1280, 720);
    std::vector<SDL_Rect> cards = layout_card_row(g.cards, c);
    SDL_Rect card = cards[0];
    // The background is taken just beside the card at mid height, because the gradient changes
    // from row to row. The threshold of 10 below then absorbs its slope over the card.
    Pixel bg = at(card.x - 6, card.y + card.h / 2);
    EXPECT_EQ(changed_box(card, bg, 10).w, 0) << "no cards yet";
    SDL_Point credits = credits_anchor(c, Size{v.credits.w, v.credits.h});
    EXPECT_GT(changed_box(SDL_Rect{credits.x, credits.y, v.credits.w, v.credits.h}, bg, 30).w, 0);

    HeaderPose pose = header_pose(header_rect(c, v.hw, v.hh), c.h, 500);
    // What is left of the movement falls with the cube of the remaining time: halfway it is 1/8,
    // so 180 degrees become 22.5, and the extra width of 1.5 becomes 3/16, giving 19/16.
    EXPECT_NEAR(pose.angle, 22.5, 1e-9);
    EXPECT_NEAR(pose.dst.w, header_rect(c, v.hw, v.hh).w * 19.0 / 16, 1);
}

TEST_F(MenuFrame, FullOverlayIsBlack) {
    // An overlay above 1 must act as full black and not wrap round to a lighter value.
    draw(5000, 1.5f);
    for (SDL_Point p : {SDL_Point{0, 0}, SDL_Point{640, 100}, SDL_Point{1279, 719}}) {
        Pixel px = at(p.x, p.y);
        EXPECT_EQ(px.r + px.g + px.b, 0) << p.x << "," << p.y;
    }
}

// On the window the menu starts each frame from its backdrop (the gradient
// stretched once, the header added once it rests): the frame is the one drawn
// the long way into a texture, while the header moves and once it rests.
TEST_F(MenuFrame, OnTheWindowTheFrameIsTheSame) {
    s.selected_card = 0;
    s.selected_slot = v.cards[0].slot;
    // the long way into a texture of the window's own format, so that only
    // the way differs, not the blending's rounding for another format
    SDL_Texture* like_window =
        SDL_CreateTexture(renderer, SDL_GetWindowPixelFormat(window), SDL_TEXTUREACCESS_TARGET, width, height);
    ASSERT_NE(like_window, nullptr);
    // Two moments while the header moves and two after it rests, so both the making and the reuse
    // of the backdrop are compared.
    for (uint32_t now : {1500u, 1700u, 5000u, 5100u}) {
        // Adds the time to failure messages raised inside the loop.
        SCOPED_TRACE(now);
        SDL_SetRenderTarget(renderer, like_window);
        menu_frame(renderer, s, v, now, 0, false);
        std::vector<uint8_t> the_long_way(size_t(width) * height * 4);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, the_long_way.data(), width * 4), 0);
        // A null target selects the window itself, which is what makes menu_frame take the
        // backdrop route.
        SDL_SetRenderTarget(renderer, nullptr);
        menu_frame(renderer, s, v, now, 0, false);
        std::vector<uint8_t> on_window(size_t(width) * height * 4);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, on_window.data(), width * 4), 0);
        // The harness's own target is bound again for whatever draws next.
        SDL_SetRenderTarget(renderer, target);
        // Collects the largest difference of a colour channel, so a mismatch is reported once per
        // time and not per pixel. Alpha is left out, and the casts keep the subtraction signed.
        int worst = 0;
        for (size_t i = 0; i < on_window.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(on_window[i + c]) - int(the_long_way[i + c])));
        EXPECT_EQ(worst, 0);
    }
    SDL_DestroyTexture(like_window);
    // Without these two checks the comparison could pass with both frames drawn the long way.
    EXPECT_NE(v.backdrop, nullptr);
    EXPECT_TRUE(v.backdrop_has_header);
}

// A card whose thumbnail would take its whole picture to make (no cached or
// shipped copy) shows the track's grid first; the picture's thumbnail takes
// its place once made, while the menu runs.
TEST(MenuLateThumbnails, ACardShowsItsGridUntilItsPictureIsScaledDown) {
    namespace fs = std::filesystem;
    const std::string dir = test_env::work_dir() + "/late";
    // A leftover thumbnail from an earlier run would be used at once, and the grid would not be
    // seen.
    fs::remove_all(dir);
    fs::create_directories(dir + "/tracks");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fs::create_directory_symlink(fs::path(DUSTLAP_GAME_DIR) / "art", "art");
    // A folder with a single track gives exactly one card, and the picture saved below shares the
    // track's name so that the two are paired.
    fs::copy_file(fs::path(DUSTLAP_GAME_DIR) / "tracks/1_meadow_loop.trk", "tracks/1_mine.trk");
    // The picture is 8:5, so at a thumbnail height of 130 its width comes to 208.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 2000, 1250, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(picture, nullptr, SDL_MapRGBA(picture->format, 250, 20, 200, 255));
    ASSERT_EQ(IMG_SavePNG(picture, "tracks/1_mine.png"), 0);
    SDL_FreeSurface(picture);

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(TTF_Init(), 0);
    SDL_Window* window = SDL_CreateWindow("late", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer, nullptr);
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    MenuVisuals v;
    open_menu_visuals(renderer, v);
    ASSERT_EQ(v.cards.size(), 1u);
    // the grid's colours, not the picture's magenta
    auto red_of_card = [&] {
        SDL_Texture* t = v.cards[0].thumb.tex;
        SDL_Texture* probe = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 1, 1);
        SDL_SetRenderTarget(renderer, probe);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        // Blending is off for the copy so that the stored colour arrives unchanged, and it is
        // turned on again afterwards because the card is drawn with it.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        const SDL_Rect src{tw / 2, th / 2, 1, 1}, dst{0, 0, 1, 1};
        SDL_RenderCopy(renderer, t, &src, &dst);
        uint8_t px[4] = {};
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px, 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        SDL_DestroyTexture(probe);
        return std::abs(px[0] - 250) <= 2 && std::abs(px[2] - 200) <= 2;  // the picture's magenta
    };
    EXPECT_FALSE(red_of_card());
    bool came = false;
    // The scaling runs beside the menu, so the test polls. 500 tries with 10 ms between them wait
    // about five seconds before giving up, and a finished thumbnail ends the loop at once.
    for (int i = 0; i < 500 && !came; ++i) {
        came = take_late_thumbnails(renderer, v);
        if (!came) SDL_Delay(10);
    }
    ASSERT_TRUE(came) << "the picture's thumbnail never came";
    EXPECT_TRUE(red_of_card());
    EXPECT_EQ(v.cards[0].thumb.h, 130);
    EXPECT_EQ(v.cards[0].thumb.w, 208);
    EXPECT_TRUE(fs::exists(".cache/thumbs/1_mine.png")) << "and kept for the next visit";
    // The visuals are released while the renderer that owns their textures still exists.
    release_menu_visuals(v);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    ASSERT_EQ(chdir(test_env::work_dir().c_str()), 0);
}

TEST(MenuPieces, HeaderSparklesButtonAndCredits) {
    SDL_Rect f{256, 0, 768, 192};
    HeaderPose start = header_pose(f, 720, 0);
    // The header starts at 2.5 times its width, 768 * 2.5 = 1920, upside down, with its centre 0.9
    // of the screen height below its resting centre: 96 + 648 = 744.
    EXPECT_EQ(start.dst.w, 1920);
    EXPECT_NEAR(start.dst.y + start.dst.h / 2.0, 96 + 0.9 * 720, 1);
    EXPECT_NEAR(start.angle, 180, 1e-9);
    HeaderPose done = header_pose(f, 720, 1000);
    EXPECT_EQ(done.dst.x, 256);
    // At rest the angle must be exactly 0 and not merely close, so the title can be copied
    // unrotated and without smoothing.
    EXPECT_EQ(done.angle, 0);
    EXPECT_FALSE(done.linear);

    EXPECT_FLOAT_EQ(sparkle_brightness(0.5f), 1);
    // A quarter of the way in, the brightness is a quarter and not a half, so the rise is curved;
    // past the end of its life a sparkle is dark.
    EXPECT_FLOAT_EQ(sparkle_brightness(0.25f), 0.25f);
    EXPECT_FLOAT_EQ(sparkle_brightness(1.5f), 0);

    // One button state is carried through the calls below, so they depend on each other and their
    // times must run forward.
    StartButton b;
    EXPECT_EQ(update_start_button(b, 100, false, true).alpha, 0) << "invisible before a track is chosen";
    EXPECT_EQ(update_start_button(b, 200, true, true).alpha, 0);
    // The fade starts when a track is first seen, at 200. After 250 of its 500 ms the alpha is
    // 127.5, rounded to 128.
    EXPECT_EQ(update_start_button(b, 450, true, true).alpha, 128);
    EXPECT_FLOAT_EQ(update_start_button(b, 700, true, true).zoom, 1.08f) << "full swell within 50 ms";
    b.pressed_at = 700;
    // A press shrinks the button on top of the hover swell, so the two factors multiply to 0.972.
    EXPECT_NEAR(update_start_button(b, 790, true, true).zoom, 1.08 * 0.9, 1e-5);

    // The sine is mapped to 0 to 1 and then to 95 to 250, so a slice is not fully dark. Slice 0 at
    // time 0 gives about 180.
    EXPECT_EQ(credits_slice_value(0, 0), static_cast<int>((std::sin(2 * M_PI * (1.0 / 64)) * 0.5 + 0.5) * 155 + 95));
    EXPECT_EQ(credits_slice_value(5, 0), credits_slice_value(5, 10000)) << "ten-second period";
}

TEST(MenuPieces, SparklePointsLieJustInsideSolidShapes) {
    const int w = 40, h = 40;
    std::vector<uint8_t> img(size_t(w) * h * 4, 0);
    // A solid square from 5 to 34 in a transparent image. Red alone is bright, so one strong
    // channel has to be enough to count as solid.
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x) {
            uint8_t* p = &img[(size_t(y) * w + x) * 4];
            p[0] = 250, p[3] = 255;
        }
    std::vector<SDL_Point> pts = find_sparkle_points(img.data(), w, h, w * 4);
    ASSERT_FALSE(pts.empty());
    for (SDL_Point p : pts) {
        // The points must lie in a band three pixels deep, from 6 to 8 or from 31 to 33, and not
        // on the outermost solid row or column.
        bool near_edge = p.x <= 8 || p.y <= 8 || p.x >= 31 || p.y >= 31;
        EXPECT_TRUE(near_edge) << p.x << "," << p.y;
        EXPECT_TRUE(p.x >= 6 && p.y >= 6 && p.x <= 33 && p.y <= 33);
    }
    // Dim or see-through pixels are not solid: no points at all.
    for (size_t i = 0; i < img.size(); i += 4) img[i] = 80;
    EXPECT_TRUE(find_sparkle_points(img.data(), w, h, w * 4).empty());
}

}  // namespace
