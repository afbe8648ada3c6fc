// Whole frames as the game composes them: both views on the built-in oval with
// sprites, skid marks, a ghost and the HUD. With DUSTLAP_SCREENSHOT_DIR set the
// frames are also saved as PNG files there, for looking at them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/clock.h"
#include "race/racer.h"
#include "render/ghost_sprite.h"
#include "render/hud.h"
#include "render/sprite.h"
#include "render/text.h"
#include "render/view.h"
#include "render/window_pixels.h"
#include "render/world.h"
#include "render_harness.h"
#include "track/track_loader.h"

namespace {

// Builds one fixed scene, two drifting cars with their trails, sprites and a ghost on the default
// track, and draws it with the calls that make up a whole frame. SetUp lays the scene; a test then
// changes laps, banners, zoom or render target, calls draw_frame and reads the pixels back to
// check or save them. The tick source is replaced by g_now, which nothing here moves, so fades and
// banners stand at the same moment in each frame. draw_frame places the viewports and cameras
// itself, so place_view gives a car's position only after it has run.
uint32_t g_now = 50000;
uint32_t fake_now() {
    return g_now;
}

// Holds the raster and the sprites of both views. They belong to the renderer of RenderTest, so
// they are made after its SetUp and freed before its TearDown.
class Frame : public RenderTest {
  protected:
    Track track;
    Racer red, blue;
    PlayerView red_view, blue_view;
    SDL_Texture* raster = nullptr;
    int raster_w = 0, raster_h = 0;

    void SetUp() override {
        RenderTest::SetUp();
        set_tick_source(&fake_now);
        // The sprites below are loaded by relative path, so the art has to be linked first.
        test_env::link_game_assets();
        track = make_default_track();
        world_scale = world_scale_for_track(renderer, track);
        raster = build_raster_texture_retrying(renderer, track, &raster_w, &raster_h);
        red.player = 1;
        blue.player = 2;
        red_view.body_color = RED_BODY_COLOR;
        red_view.trim_color = RED_TRIM_COLOR;
        blue_view.body_color = BLUE_BODY_COLOR;
        blue_view.trim_color = BLUE_TRIM_COLOR;
        red_view.sprite = load_sprite_texture(renderer, "art/red4.png");
        blue_view.sprite = load_sprite_texture(renderer, "art/blue4.png");
        red_view.ghost_sprite = load_ghost_sprite(renderer, "art/red4.png", RED_GHOST_OUTLINE);
        blue_view.ghost_sprite = load_ghost_sprite(renderer, "art/blue4.png", BLUE_GHOST_OUTLINE);
        // red drifts left along the top straight, blue through the left bend
        drive(red, red_view, 62, 20.5, M_PI, 12, -0.02);
        // y grows downwards, so this heading points up the screen and a little to the left. A turn
        // of 0.05 per cell over 10 cells bends it by 0.5 radians in all.
        drive(blue, blue_view, 16, 40, -M_PI / 2 - 0.2, 10, 0.05);
    }

    void TearDown() override {
        // Textures go while their renderer still exists; the base class is torn down last.
        destroy_view_textures(red_view);
        destroy_view_textures(blue_view);
        if (raster) SDL_DestroyTexture(raster);
        // Takes fake_now out again, so that a later test does not run on the frozen clock.
        set_tick_source(nullptr);
        RenderTest::TearDown();
    }

    // Runs a car along an arc while drifting, laying its trail as the frame does.
    void drive(Racer& racer, PlayerView& view, double x, double y, double heading, double cells, double turn) {
        Car& car = racer.car;
        car.state.x = x;
        car.state.y = y;
        car.state.heading = heading;
        car.state.drifting = 1;
        car.state.speed = 0.22;
        // The path is cut into steps of 0.05 cell: 12 cells make 240 steps.
        const int steps = static_cast<int>(cells / 0.05);
        for (int i = 0; i < steps; ++i) {
            // turn is in radians per cell, hence the same 0.05 as the length of a step.
            car.state.heading += turn * 0.05;
            // The car moves 0.35 radians off its heading, so the trail shows a slide and not a
            // straight roll.
            const double dir = car.state.heading + 0.35;  // sliding sideways
            car.state.x += std::cos(dir) * 0.05;
            car.state.y += std::sin(dir) * 0.05;
            // Spreads the marks over the last 1500 ms, oldest first: with 240 steps, step 0 is
            // stamped 48500 and step 120 is stamped 49250. None is later than g_now.
            record_trail(view.trail, car.state, g_now - 1500 + i * 1500 / steps);
        }
    }

    static CarPose pose_of(const Racer& r) {
        const CarState& c = r.car.state;
        return CarPose{c.x, c.y, c.speed, c.heading};
    }

    // Into the window the frame is drawn as the game draws it there: not
    // cleared beneath the views.
    bool uncleared = false;

    // Works in three passes: viewports and cameras, then the background, then each visible view
    // with its HUD. What spans both views is painted last, so it lies on top.
    void draw_frame(ViewMode mode, bool race_over) {
        red_view.viewport = viewport_for(mode, 1);
        blue_view.viewport = viewport_for(mode, 2);
        const double k = pixels_per_cell();
        for (int p = 0; p < 2; ++p) {
            PlayerView& v = p == 0 ? red_view : blue_view;
            // The camera takes the size of its view in cells: 640 pixels at 16 pixels per cell are
            // 40 cells.
            v.camera.follow(pose_of(p == 0 ? red : blue), track, 0.016, v.viewport.w / k, v.viewport.h / k);
        }
        // clear_outside_viewport is asked only when uncleared is set. If it returns false, the
        // whole target is cleared after all.
        if (!uncleared || !clear_outside_viewport(renderer)) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        // The ghost rides 2.5 cells right of red and 1.2 below, close enough to share its view.
        CarPose ghost{red.car.state.x + 2.5, red.car.state.y + 1.2, 0.2, M_PI + 0.1};
        // Holds references, so copying a View in the loop copies no racer and both passes work on
        // the fixture's own cars.
        struct View {
            Racer& own;
            PlayerView& own_view;
            Racer& other;
            PlayerView& other_view;
            const CarPose* ghost;
            int player;
        };
        // The cars swap roles between the passes: each is the own car once and the other car once.
        // Only red's view gets the ghost.
        for (View v :
             {View{red, red_view, blue, blue_view, &ghost, 1}, View{blue, blue_view, red, red_view, nullptr, 2}}) {
            const ViewRect& vp = v.own_view.viewport;
            // A solo mode leaves the hidden player a view of width 0, which gets neither track nor
            // HUD.
            if (vp.w == 0) continue;
            draw_player_view(renderer, raster, raster_w, raster_h, track, v.own_view, pose_of(v.own),
                             v.own.progress.fade_alpha, v.other_view, pose_of(v.other), v.other.progress.fade_alpha,
                             v.ghost);
            draw_lap_band(renderer, vp, v.own_view, v.own, 3, 23456, 71234, fonts, true);
            draw_lap_popup(renderer, vp, v.own_view.banner, fonts, g_now);
            draw_last_lap(renderer, vp, v.own_view.final_lap_ticks, fonts, g_now);
            if (v.player == 1 && race_over) draw_winner(renderer, vp, fonts, 255);
        }
        if (mode == ViewMode::split) draw_divider(renderer, 1280, 720);
        if (race_over) draw_game_over(renderer, 1280, 720, fonts, 0.8);
    }

    void maybe_save(const char* name) {
        // Without the variable nothing is written, so the tests need no folder for pictures.
        if (const char* dir = std::getenv("DUSTLAP_SCREENSHOT_DIR")) save_png(std::string(dir) + "/" + name);
    }

    // Most common colour family in a small box around a point.
    bool has_colour_near(int cx, int cy, int radius, int r, int g, int b, int tol) const {
        // One pixel is enough: the search stops at the first whose three channels all lie within
        // tol. For 220, 70, 70 with a tol of 40, the pixel 200, 60, 90 matches and 175, 70, 70
        // does not, its red being 45 off.
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                // Points outside the picture are skipped, so a car near the border is judged by
                // the part of the box that is inside.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                Pixel p = at(x, y);
                if (std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol) return true;
            }
        return false;
    }
};

TEST_F(Frame, SplitViewShowsBothCarsInBothViews) {
    open_fonts();
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(red_view.sprite, nullptr);
    red.progress.laps = 1;
    red.progress.best_lap_ms = 41234;
    // 800 ms ahead of the frozen clock, so the banner is still up when the frame is drawn.
    red_view.banner.until_ticks = static_cast<int32_t>(g_now + 800);
    red_view.banner.lap_ms = 41234;
    red_view.banner.session_best = 1;
    red_view.banner.record = 1;
    blue_view.final_lap_ticks = g_now - 100;
    draw_frame(ViewMode::split, false);
    read_back();
    maybe_save("split.png");
    // each car sits where its own camera puts it, in its own view
    const double k = pixels_per_cell();
    // Uses the camera as draw_frame left it. The origin is where cell 0 falls on the screen, so a
    // car is at origin + k * cell: origin -300, k 16 and x 50 give pixel 500.
    ViewPlacement rp = place_view(red_view, pose_of(red), track, raster_w, raster_h);
    ViewPlacement bp = place_view(blue_view, pose_of(blue), track, raster_w, raster_h);
    EXPECT_TRUE(has_colour_near(int(rp.origin_x + k * red.car.state.x), int(rp.origin_y + k * red.car.state.y), 4, 220,
                                70, 70, 40));
    EXPECT_TRUE(has_colour_near(int(bp.origin_x + k * blue.car.state.x), int(bp.origin_y + k * blue.car.state.y), 4, 80,
                                130, 230, 40));
    // the divider
    EXPECT_EQ(at(640, 400).r, 0);
}

TEST_F(Frame, SoloViewsAtSeveralZoomLevels) {
    open_fonts();
    for (int level : {-6, 0, 8}) {
        zoom_level = level;
        // Makes each camera start afresh, so that a level does not inherit the position it had at
        // the level before.
        red_view.camera.initialized = blue_view.camera.initialized = false;
        draw_frame(ViewMode::p1_solo, false);
        read_back();
        maybe_save(("solo_zoom" + std::to_string(level) + ".png").c_str());
        // the red car is in the view; the hidden blue car's HUD is not drawn
        const double k = pixels_per_cell();
        ViewPlacement rp = place_view(red_view, pose_of(red), track, raster_w, raster_h);
        // The search box shrinks with the car: k = 40 gives a radius of 10, and zoomed far out it
        // stays at 2.
        EXPECT_TRUE(has_colour_near(int(rp.origin_x + k * red.car.state.x), int(rp.origin_y + k * red.car.state.y),
                                    std::max(2, int(k / 4)), 220, 70, 70, 50))
            << level;
    }
}

TEST_F(Frame, GameOverAndWinnerScreens) {
    open_fonts();
    draw_frame(ViewMode::split, true);
    read_back();
    maybe_save("game_over.png");
    clear(38, 86, 50);
    draw_winner(renderer, ViewRect{0, 0, 640, 720}, fonts, 255);
    draw_divider(renderer, 1280, 720);
    read_back();
    maybe_save("winner.png");
    // Stops at column 636, short of the divider, which would otherwise widen the box and shift its
    // centre.
    SDL_Rect b = changed_box({0, 0, 636, 720}, Pixel{38, 86, 50, 255});
    // The text is centred in the 640 wide view, and its middle lies a quarter of the way down: 720
    // / 4 = 180.
    EXPECT_NEAR(b.x + b.w / 2, 320, 8);
    EXPECT_NEAR(b.y + b.h / 2, 180, 24);
}

// Into the window itself the views paint every pixel of theirs and the skid
// marks and the HUD's rectangles are blended straight into its pixels: over a
// window of leftovers the whole frame, in the split and a solo view, racing
// and at the game over, must be what the renderer draws after a clear.
TEST_F(Frame, InTheWindowTheFrameIsTheRenderersOwn) {
    open_fonts();
    // A null target means the window itself, the only place where the views can write straight
    // into the pixels.
    SDL_SetRenderTarget(renderer, nullptr);
    red.progress.laps = 1;
    red.progress.best_lap_ms = 41234;
    red_view.banner.until_ticks = static_cast<int32_t>(g_now + 800);
    red_view.banner.lap_ms = 41234;
    const auto shown = [&] {
        // SDL queues its drawing, so without the flush the surface could still lack the last
        // calls.
        SDL_RenderFlush(renderer);
        const SDL_Surface* screen = SDL_GetWindowSurface(window);
        // Rows are read by pitch, which may be more than four times the width. The top byte is
        // masked off, so only colours are compared.
        std::vector<uint32_t> out(size_t(screen->w) * screen->h);
        for (int y = 0; y < screen->h; ++y)
            for (int x = 0; x < screen->w; ++x)
                out[size_t(y) * screen->w + x] =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(screen->pixels) +
                                                      size_t(y) * screen->pitch)[x] &
                    0xFFFFFFu;
        return out;
    };
    for (auto [mode, over] : {std::pair{ViewMode::split, false}, {ViewMode::p1_solo, false}, {ViewMode::split, true}}) {
        std::vector<uint32_t> drawn[2];
        // The plain renderer goes first and fills drawn[0], the reference; drawing straight into
        // the window fills drawn[1].
        for (bool straight : {false, true}) {
            allow_window_drawing(straight);
            uncleared = straight;
            if (straight) {
                // Finishes what is queued before the leftovers are written, or it could land on
                // top of them later.
                SDL_RenderFlush(renderer);
                SDL_Surface* screen = SDL_GetWindowSurface(window);
                // The leftovers change from pixel to pixel (x = 1, y = 0 gives 0x070E15), so a
                // spot the views fail to paint differs from the reference.
                for (int y = 0; y < screen->h; ++y)
                    for (int x = 0; x < screen->w; ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) +
                                                    size_t(y) * screen->pitch)[x] =
                            0xFF000000u | uint32_t(x * 7 + y * 13) * 0x010203u;
            }
            draw_frame(mode, over);
            drawn[straight] = shown();
        }
        // The switch outlives this loop, so it is turned on again before the comparison.
        allow_window_drawing(true);
        uncleared = false;
        size_t differ = 0, first = 0;
        // Counts all differing pixels but remembers only the first: index 3850 in a 1280 wide
        // picture is reported as x 10, y 3.
        for (size_t i = 0; i < drawn[0].size(); ++i)
            if (drawn[0][i] != drawn[1][i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "mode " << int(mode) << (over ? " game over" : "") << ": first at x " << first % width
                              << ", y " << first / width;
    }
}

// The game's own set-up: a 2560 x 1440 output under a 1280 x 720 logical size,
// fonts and sprites at twice the resolution.
TEST_F(Frame, SplitViewAtDoubleResolution) {
    SDL_Texture* big = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, 2560, 1440);
    ASSERT_NE(big, nullptr);
    SDL_SetRenderTarget(renderer, big);
    // Set after the target, because SDL starts a texture target without a logical size.
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    int out_h = 0;
    SDL_GetRendererOutputSize(renderer, nullptr, &out_h);
    ASSERT_EQ(out_h, 1440);
    open_font_set(fonts, phys_scale_for_height(out_h));
    // The fonts were opened without open_fonts, so the fixture's flag is set by hand.
    fonts_open = true;
    // The sprites from SetUp were made for the smaller output. They are freed before the pointers
    // are overwritten and then loaded again for this one.
    destroy_view_textures(red_view);
    destroy_view_textures(blue_view);
    red_view.sprite = load_sprite_texture(renderer, "art/red4.png");
    blue_view.sprite = load_sprite_texture(renderer, "art/blue4.png");
    // Red's ghost alone is needed, since draw_frame passes blue's view none.
    red_view.ghost_sprite = load_ghost_sprite(renderer, "art/red4.png", RED_GHOST_OUTLINE);
    int sw = 0, sh = 0;
    SDL_QueryTexture(red_view.sprite, nullptr, nullptr, &sw, &sh);
    EXPECT_EQ(sh, 88);
    alt_ghost_sprite = true;
    red.progress.laps = 2;
    red.progress.best_lap_ms = 61234;
    blue_view.banner.until_ticks = static_cast<int32_t>(g_now + 500);
    blue_view.banner.lap_ms = 43210;
    blue_view.banner.record = 2;
    draw_frame(ViewMode::split, false);
    // From here the fixture counts in output pixels, twice the logical ones: the divider's left
    // edge at logical 638 is read at 1276.
    width = 2560;
    height = 1440;
    read_back();
    maybe_save("split_2x.png");
    // the band is 30 logical = 60 output pixels high, the divider 8 wide
    EXPECT_EQ(at(1276, 700).r, 0);
    EXPECT_EQ(at(1283, 700).r, 0);
    EXPECT_EQ(at(10, 62).a, 255);
    // The big texture is still the render target, so the renderer is moved off it before it is
    // destroyed.
    SDL_SetRenderTarget(renderer, target);
    SDL_DestroyTexture(big);
}

}  // namespace
