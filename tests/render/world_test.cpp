// World drawing: the raster, skid trails, cars, sprites and the player view.
#include "render/world.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "render/sprite.h"
#include "render/text.h"
#include "render/view.h"
#include "render_harness.h"
#include "sim/car.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool same(Pixel p, int r, int g, int b, int tol = 0) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

using WorldDraw = RenderTest;

TEST_F(WorldDraw, RasterColoursEveryCellAndChequersTheGoal) {
    Track t = make_track({"g.*!rwbX", "..!!...."});
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture(renderer, t, &w, &h);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(w, 8 * 18);
    EXPECT_EQ(h, 2 * 18);
    EXPECT_EQ(SDL_GetRenderTarget(renderer), target);  // the caller's target is back
    SDL_Rect dst{0, 0, w, h};
    SDL_RenderCopy(renderer, raster, nullptr, &dst);
    SDL_DestroyTexture(raster);
    read_back();
    const int expect[8][3] = {{30, 100, 40}, {60, 60, 64},    {60, 60, 64},    {240, 240, 240},
                              {200, 40, 40}, {230, 230, 230}, {170, 170, 210}, {255, 0, 255}};
    for (int c = 0; c < 8; ++c) {
        if (c == 3) continue;
        for (Pixel p : {at(c * 18, 0), at(c * 18 + 17, 17), at(c * 18 + 9, 4)})
            EXPECT_TRUE(same(p, expect[c][0], expect[c][1], expect[c][2])) << "cell " << c;
    }
    // every goal cell of the box: 6-pixel blocks, dark where block row + column is even
    for (auto [c, r] : {std::pair{3, 0}, {2, 1}, {3, 1}}) {
        for (int by = 0; by < 3; ++by)
            for (int bx = 0; bx < 3; ++bx) {
                Pixel p = at(c * 18 + bx * 6 + 3, r * 18 + by * 6 + 3);
                if ((bx + by) % 2 == 0)
                    EXPECT_TRUE(same(p, 20, 20, 20)) << c << "," << r << " block " << bx << "," << by;
                else
                    EXPECT_TRUE(same(p, 240, 240, 240)) << c << "," << r << " block " << bx << "," << by;
            }
    }
    // road inside the goal box is not chequered
    EXPECT_TRUE(same(at(2 * 18, 0), 60, 60, 64));
}

TEST_F(WorldDraw, RasterAtSmallScalesUsesOnePixelBlocks) {
    world_scale = 4;
    Track t = make_track({"!"});
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture(renderer, t, &w, &h);
    ASSERT_NE(raster, nullptr);
    SDL_Rect dst{0, 0, w, h};
    SDL_RenderCopy(renderer, raster, nullptr, &dst);
    SDL_DestroyTexture(raster);
    read_back();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(same(at(x, y), (x + y) % 2 ? 240 : 20, (x + y) % 2 ? 240 : 20, (x + y) % 2 ? 240 : 20));
}

// The software renderer has no texture size limit, so the retry is checked on
// the offscreen driver's GL renderer, which has one.
TEST(RasterRetry, HalvesTheScaleUntilTheTextureFits) {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's GL driver keeps a few allocations for the life of the process.
    struct NoLeakCheck {
        NoLeakCheck() { __lsan_disable(); }
        ~NoLeakCheck() { __lsan_enable(); }
    } no_leak_check;
#endif
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("retry", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || info.max_texture_width <= 0) {
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        GTEST_SKIP() << "no renderer with a texture size limit";
    }
    const int limit = info.max_texture_width;
    // wider than the limit at 18 and at 9, fine at 4
    Track t = blank_track(limit / 5, 2);
    world_scale = 18;
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture_retrying(renderer, t, &w, &h);
    EXPECT_NE(raster, nullptr);
    EXPECT_EQ(world_scale, 4);
    EXPECT_EQ(w, t.width * 4);
    if (raster) SDL_DestroyTexture(raster);
    // too wide even at scale 1: failure, with scale 1 kept and the size written
    Track huge = blank_track(limit + 1, 1);
    world_scale = 18;
    EXPECT_EQ(build_raster_texture_retrying(renderer, huge, &w, &h), nullptr);
    EXPECT_EQ(world_scale, 1);
    EXPECT_EQ(w, limit + 1);
    EXPECT_EQ(h, 1);
    world_scale = 18;
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST_F(WorldDraw, CarWithoutSpritePutsItsThreeColoursWhereTheyBelong) {
    zoom_level = 8;  // g = 4.8: the car is 105 x 53 pixels
    clear(0, 0, 0);
    draw_car(renderer, nullptr, RED_BODY_COLOR, RED_TRIM_COLOR, 255, 400, 300, 0.0);  // nose to the right
    read_back();
    const double L = 11 * 4.8, W = 5.5 * 4.8;
    EXPECT_TRUE(same(at(400 + int(0.8 * L), 300), 255, 200, 80)) << "bonnet";
    EXPECT_TRUE(same(at(400 - int(0.15 * L), 300), 110, 35, 35)) << "cabin";
    EXPECT_TRUE(same(at(400 - int(0.8 * L), 300), 220, 70, 70)) << "body behind the cabin";
    EXPECT_TRUE(same(at(400, 300 + int(0.8 * W)), 220, 70, 70)) << "body beside the cabin";
    EXPECT_TRUE(same(at(400 + int(0.95 * L), 300 + int(0.9 * W)), 220, 70, 70)) << "body beside the bonnet tip";
    EXPECT_TRUE(same(at(400 + int(L) + 3, 300), 0, 0, 0)) << "in front of the car";
    EXPECT_TRUE(same(at(400, 300 + int(W) + 3), 0, 0, 0)) << "beside the car";
    // heading pi/2 points down the screen
    clear(0, 0, 0);
    draw_car(renderer, nullptr, BLUE_BODY_COLOR, BLUE_TRIM_COLOR, 255, 400, 300, M_PI / 2);
    read_back();
    EXPECT_TRUE(same(at(400, 300 + int(0.8 * L)), 200, 230, 255));
    EXPECT_TRUE(same(at(400, 300 - int(0.8 * L)), 80, 130, 230));
    // faded: alpha (255 * 128 + 127) / 255 = 128 over black
    clear(0, 0, 0);
    draw_car(renderer, nullptr, RED_BODY_COLOR, RED_TRIM_COLOR, 128, 400, 300, 0.0);
    read_back();
    EXPECT_TRUE(same(at(400 - int(0.8 * L), 300), 110, 35, 35, 1));
}

TEST_F(WorldDraw, CarSizesFollowTheZoom) {
    struct Case {
        int level;
        float w, h;
    };
    for (Case c : {Case{0, 13, 26}, Case{8, 53, 106}, Case{-8, 3, 6}}) {
        zoom_level = c.level;
        SDL_FPoint s = car_sprite_size(22, 44);
        EXPECT_EQ(s.x, c.w) << c.level;
        EXPECT_EQ(s.y, c.h) << c.level;
    }
    zoom_level = -40;
    SDL_FPoint tiny = car_sprite_size(0, 0);
    EXPECT_EQ(tiny.x, 1);
    EXPECT_EQ(tiny.y, 1);
}

SDL_Surface* make_rgba(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
}
void put(SDL_Surface* s, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

TEST_F(WorldDraw, SpriteDownscaleKeepsEdgesUndarkened) {
    EXPECT_EQ(sprite_target_side(renderer), 44);
    // A red rounded blob in a transparent (black) surround, 200 x 400.
    SDL_Surface* s = make_rgba(200, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x) {
            double dx = (x + 0.5 - 100) / 85, dy = (y + 0.5 - 200) / 185;
            bool inside = dx * dx + dy * dy <= 1;
            put(s, x, y, inside ? 200 : 0, inside ? 30 : 0, inside ? 30 : 0, inside ? 255 : 0);
        }
    SDL_Surface* small = area_filter_surface(s, 22, 44);
    ASSERT_NE(small, nullptr);
    int partial = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 22; ++x) {
            const uint8_t* p = static_cast<uint8_t*>(small->pixels) + y * small->pitch + x * 4;
            if (p[3] == 0) {
                EXPECT_EQ(p[0] + p[1] + p[2], 0);
                continue;
            }
            EXPECT_NEAR(p[0], 200, 1) << x << "," << y;  // colour kept however thin the coverage
            EXPECT_NEAR(p[1], 30, 1);
            if (p[3] < 255) ++partial;
        }
    EXPECT_GT(partial, 10);  // the edge is soft
    SDL_FreeSurface(small);

    SDL_Texture* tex = make_sprite_texture(renderer, s);
    ASSERT_NE(tex, nullptr);
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 22);
    EXPECT_EQ(th, 44);
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(s);

    // small art is used as it is
    SDL_Surface* small_art = make_rgba(30, 40);
    tex = make_sprite_texture(renderer, small_art);
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, 30);
    EXPECT_EQ(th, 40);
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(small_art);
    EXPECT_EQ(make_sprite_texture(renderer, nullptr), nullptr);
    EXPECT_EQ(load_sprite_texture(renderer, "no/such.png"), nullptr);
}

TEST_F(WorldDraw, AreaFilterAveragesByCoverage) {
    // 3 -> 2 columns: the middle source pixel is split between both targets
    SDL_Surface* s = make_rgba(3, 1);
    put(s, 0, 0, 255, 0, 0, 255);
    put(s, 1, 0, 0, 0, 255, 255);
    put(s, 2, 0, 0, 0, 0, 0);
    SDL_Surface* d = area_filter_surface(s, 2, 1);
    const uint8_t* p = static_cast<uint8_t*>(d->pixels);
    // left: 1 x red + 0.5 x blue, all opaque
    EXPECT_EQ(p[0], 170);
    EXPECT_EQ(p[2], 85);
    EXPECT_EQ(p[3], 255);
    // right: 0.5 x blue + 1 x transparent -> pure blue at a third of the alpha
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[6], 255);
    EXPECT_EQ(p[7], 85);
    SDL_FreeSurface(d);
    SDL_FreeSurface(s);
}

TEST_F(WorldDraw, LetterboxBarsAreBlackAndTheTrackIsCentred) {
    Track t = blank_track(20, 50, 'g');  // 360 x 900 at 18: narrower than the split view
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture(renderer, t, &w, &h);
    ASSERT_NE(raster, nullptr);
    clear(255, 255, 255);
    PlayerView red, blue;
    red.viewport = viewport_for(ViewMode::split, 1);
    blue.viewport = viewport_for(ViewMode::split, 2);
    red.body_color = RED_BODY_COLOR;
    CarPose pose{10, 25, 0, 0};
    red.camera.follow(pose, t, 0.016, 640 / 18.0, 720 / 18.0);
    draw_player_view(renderer, raster, w, h, t, red, pose, 255, blue, CarPose{5, 5, 0, 0}, 255, nullptr);
    SDL_DestroyTexture(raster);
    read_back();
    EXPECT_TRUE(same(at(10, 360), 0, 0, 0));
    EXPECT_TRUE(same(at(139, 10), 0, 0, 0));
    EXPECT_TRUE(same(at(140, 10), 30, 100, 40));
    EXPECT_TRUE(same(at(499, 700), 30, 100, 40));
    EXPECT_TRUE(same(at(500, 700), 0, 0, 0));
    EXPECT_TRUE(same(at(639, 700), 0, 0, 0));
    EXPECT_TRUE(same(at(640, 700), 255, 255, 255));  // the other view is untouched
    // the car sits at the view's centre (quads: no sprite)
    EXPECT_TRUE(same(at(320 - 10, 360), 220, 70, 70));
}

struct FakeClock {
    static uint32_t now;
    static uint32_t read() { return now; }
};
uint32_t FakeClock::now = 0;

TEST_F(WorldDraw, ViewDrawsOtherCarAndMarksOnlyWhenItsViewIsShown) {
    FakeClock::now = 10000;
    set_tick_source(&FakeClock::read);
    Track t = blank_track(100, 100);
    int w = 0, h = 0;
    SDL_Texture* raster = build_raster_texture(renderer, t, &w, &h);
    PlayerView red, blue;
    red.viewport = viewport_for(ViewMode::p1_solo, 1);
    blue.viewport = viewport_for(ViewMode::p1_solo, 2);
    blue.body_color = BLUE_BODY_COLOR;
    blue.trim_color = BLUE_TRIM_COLOR;
    red.body_color = RED_BODY_COLOR;
    red.trim_color = RED_TRIM_COLOR;
    CarPose rp{50, 50, 0, 0}, bp{53, 50, 0, 0};
    red.camera.follow(rp, t, 0.016, 1280 / 18.0, 720 / 18.0);
    for (int i = 0; i < 20; ++i) blue.trail.samples.push_back(TrailSample{53, 46 + i * 0.15, M_PI / 2, 10000});
    draw_player_view(renderer, raster, w, h, t, red, rp, 255, blue, bp, 255, nullptr);
    read_back();
    EXPECT_TRUE(same(at(640 + 54 - 10, 360), 60, 60, 64)) << "hidden blue car drawn";
    EXPECT_TRUE(same(at(640 + 54 + 5, 360 - 54), 60, 60, 64)) << "hidden blue marks drawn";

    blue.viewport = viewport_for(ViewMode::split, 2);
    red.viewport = viewport_for(ViewMode::split, 1);
    red.camera.initialized = false;
    red.camera.follow(rp, t, 0.016, 640 / 18.0, 720 / 18.0);
    draw_player_view(renderer, raster, w, h, t, red, rp, 255, blue, bp, 255, nullptr);
    read_back();
    EXPECT_TRUE(same(at(320 + 54 - 10, 360), 80, 130, 230)) << "blue car missing";
    Pixel mark = at(320 + 54 + 5, 360 - 54);
    EXPECT_LT(mark.r, 55) << "blue marks missing";  // 230/255 of (25,25,25) over the road
    EXPECT_GT(mark.r, 20);
    SDL_DestroyTexture(raster);
    set_tick_source(nullptr);
}

TEST_F(WorldDraw, SkidMarksFadeAndBreakBetweenDrifts) {
    PlayerView cam;
    // one strip of 0.15-cell steps, then a jump of 0.7 cells, then more
    for (int i = 0; i < 10; ++i) cam.trail.samples.push_back(TrailSample{10 + i * 0.15, 5, 0, 1000});
    for (int i = 0; i < 10; ++i) cam.trail.samples.push_back(TrailSample{12.05 + i * 0.15, 5, 0, 1000});
    clear(100, 100, 100);
    draw_skid_marks(renderer, cam.trail, 0, 0, 100, ViewRect{0, 0, 1280, 720}, 1000);
    read_back();
    // darkest red value in the column x between rows y0 and y1 (inclusive)
    auto darkest = [&](int x, int y0, int y1) {
        int v = 255;
        for (int y = y0; y <= y1; ++y) v = std::min<int>(v, at(x, y).r);
        return v;
    };
    // strips 5.35 pixels either side of the path, 2.64 pixels wide
    EXPECT_LT(darkest(1050, 503, 508), 40);
    EXPECT_LT(darkest(1050, 492, 497), 40);
    EXPECT_EQ(darkest(1050, 499, 501), 100);  // between the two strips of a mark
    EXPECT_EQ(darkest(1170, 490, 510), 100);  // the gap between drifts
    EXPECT_LT(darkest(1250, 503, 508), 40);   // second drift
    // clipped to the view
    clear(100, 100, 100);
    draw_skid_marks(renderer, cam.trail, 0, 0, 100, ViewRect{0, 0, 1100, 720}, 1000);
    read_back();
    EXPECT_LT(darkest(1050, 503, 508), 40);
    EXPECT_EQ(darkest(1250, 490, 510), 100);
    // 3999 ms later the marks are all but gone
    clear(100, 100, 100);
    draw_skid_marks(renderer, cam.trail, 0, 0, 100, ViewRect{0, 0, 1280, 720}, 4999);
    read_back();
    EXPECT_GE(darkest(1050, 490, 510), 99);
}

TEST(SkidAlpha, FadesOverFourSeconds) {
    EXPECT_EQ(skid_alpha(0), 230);
    EXPECT_EQ(skid_alpha(2000), 115);
    EXPECT_EQ(skid_alpha(3999), 1);
    EXPECT_EQ(skid_alpha(4000), 0);
    EXPECT_EQ(skid_alpha(0xFFFFFFFFu), 0);
}

CarState drifting_at(double x, double y, bool drifting = true) {
    CarState s;
    s.x = x;
    s.y = y;
    s.heading = 0.5;
    s.drifting = drifting ? 1 : 0;
    return s;
}

TEST(TrailSampling, ADriftLaysSamplesEveryFifteenHundredthsOfACell) {
    PlayerView cam;
    record_trail(cam.trail, drifting_at(5, 5, false), 100);
    EXPECT_TRUE(cam.trail.samples.empty());
    record_trail(cam.trail, drifting_at(5, 5), 110);  // the drift starts: one sample at once
    ASSERT_EQ(cam.trail.samples.size(), 1u);
    EXPECT_EQ(cam.trail.samples[0].x, 5);
    EXPECT_EQ(cam.trail.samples[0].heading, 0.5);
    record_trail(cam.trail, drifting_at(5.1, 5), 120);  // 0.1: not yet
    EXPECT_EQ(cam.trail.samples.size(), 1u);
    record_trail(cam.trail, drifting_at(5.5, 5), 130);  // 0.5 in all: samples at 0.15, 0.30, 0.45
    ASSERT_EQ(cam.trail.samples.size(), 4u);
    EXPECT_NEAR(cam.trail.samples[1].x, 5.15, 1e-9);
    EXPECT_NEAR(cam.trail.samples[3].x, 5.45, 1e-9);
    EXPECT_NEAR(cam.trail.carried, 0.05, 1e-9);
    EXPECT_EQ(cam.trail.samples[3].time, 130u);
    // grip driving ends the drift; the next drift starts a new strip
    record_trail(cam.trail, drifting_at(6.5, 5, false), 140);
    record_trail(cam.trail, drifting_at(7.5, 5), 150);
    ASSERT_EQ(cam.trail.samples.size(), 5u);
    EXPECT_EQ(cam.trail.samples[4].x, 7.5);
}

TEST(TrailSampling, StandingDriftLaysOneSampleEvery30ms) {
    PlayerView cam;
    record_trail(cam.trail, drifting_at(5, 5), 1000);
    for (uint32_t t = 1010; t <= 1100; t += 10) record_trail(cam.trail, drifting_at(5, 5), t);
    // at 1030, 1060, 1090
    EXPECT_EQ(cam.trail.samples.size(), 4u);
    EXPECT_EQ(cam.trail.samples.back().time, 1090u);
}

TEST(TrailSampling, SamplesExpireAfterFourSecondsAndAreCapped) {
    PlayerView cam;
    record_trail(cam.trail, drifting_at(5, 5), 1000);
    record_trail(cam.trail, drifting_at(5, 5, false), 5000);  // exactly 4000 ms old: kept
    EXPECT_EQ(cam.trail.samples.size(), 1u);
    record_trail(cam.trail, drifting_at(5, 5, false), 5001);
    EXPECT_TRUE(cam.trail.samples.empty());

    PlayerView full;
    record_trail(full.trail, drifting_at(0, 0), 1);
    record_trail(full.trail, drifting_at(1000, 0), 2);  // 6666 samples in one step
    EXPECT_EQ(full.trail.samples.size(), 4096u);
    EXPECT_NEAR(full.trail.samples.back().x, 999.9, 1e-6);
    EXPECT_NEAR(full.trail.samples.front().x, 999.9 - 4095 * 0.15, 1e-6);
}

}  // namespace
