// The outline ghost sprite, the silhouettes and the tuner's keys.
#include <gtest/gtest.h>

#include "render/ghost_sprite.h"
#include "render/ghost_tuner.h"
#include "render/sprite.h"
#include "render_harness.h"

namespace {

// The caller owns the surface and frees it with SDL_FreeSurface. RGBA32 puts the bytes in memory
// as r, g, b, a on either byte order, which pixel() depends on.
SDL_Surface* filled(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, a));
    return s;
}
// Rows are stepped by pitch, since SDL may pad them beyond w * 4 bytes. There is no bounds check,
// and the factor 4 fits 32-bit surfaces only.
const uint8_t* pixel(SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
}
// Alpha is left out of the comparison, so tests that care about it read byte 3 themselves. The
// three numbers must agree with RED_GHOST_OUTLINE.
bool outline_coloured(SDL_Surface* s, int x, int y) {
    const uint8_t* p = pixel(s, x, y);
    return p[0] == 118 && p[1] == 0 && p[2] == 3;
}

TEST(GhostSurface, OpaqueImageGetsARingAlongTheBorder) {
    SDL_Surface* src = filled(10, 10, 100, 150, 200, 255);
    SDL_Surface* g = make_ghost_surface(src, 2, RED_GHOST_OUTLINE);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->format->format, SDL_PIXELFORMAT_RGBA32);
    // grey = 0.299*100 + 0.587*150 + 0.114*200 + 40 = 180.75
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Beyond the image counts as transparent. A border pixel is at distance 1 from it,
            // below K = 2, while the next one in is at distance 2 and stays grey.
            const bool ring = x == 0 || y == 0 || x == 9 || y == 9;
            EXPECT_EQ(outline_coloured(g, x, y), ring) << x << "," << y;
            if (!ring) {
                // The grey is cut to a whole number, not rounded: 180.75 gives 180.
                EXPECT_EQ(pixel(g, x, y)[0], 180);
            }
            EXPECT_EQ(pixel(g, x, y)[3], 255);
        }
    EXPECT_EQ(pixel(src, 5, 5)[0], 100);  // the input is untouched
    SDL_FreeSurface(g);
    // K = 0 and 1 recolour nothing; a large K everything
    for (int k : {0, 1}) {
        // No pixel is closer to the outside than distance 1, so none is below K here. The corner
        // would be among the first to change.
        g = make_ghost_surface(src, k, RED_GHOST_OUTLINE);
        EXPECT_FALSE(outline_coloured(g, 0, 0)) << k;
        SDL_FreeSurface(g);
    }
    // The middle pixels are only 5 steps from the outside, far below 35, so no grey is left.
    g = make_ghost_surface(src, 35, RED_GHOST_OUTLINE);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_TRUE(outline_coloured(g, x, y));
    SDL_FreeSurface(g);
    SDL_FreeSurface(src);
    EXPECT_EQ(make_ghost_surface(nullptr, 2, RED_GHOST_OUTLINE), nullptr);
}

TEST(GhostSurface, HolesGetABandAndFaintPixelsCountAsInside) {
    SDL_Surface* src = filled(21, 21, 200, 200, 200, 1);  // alpha 1 everywhere
    SDL_FillRect(src, nullptr, SDL_MapRGBA(src->format, 200, 200, 200, 1));
    // The hole sits 11 pixels from the outside, so with K = 3 its band and the border's ring do
    // not meet.
    SDL_Rect hole{10, 10, 1, 1};
    SDL_FillRect(src, &hole, SDL_MapRGBA(src->format, 0, 0, 0, 0));
    SDL_Surface* g = make_ghost_surface(src, 3, RED_GHOST_OUTLINE);
    EXPECT_TRUE(outline_coloured(g, 11, 10));   // distance 1 from the hole
    // Straight-line distance is what counts: a sum of the x and y steps would be 4 and leave this
    // pixel grey.
    EXPECT_TRUE(outline_coloured(g, 12, 12));   // 2 diagonal steps: 2.83
    EXPECT_FALSE(outline_coloured(g, 13, 10));  // distance 3
    EXPECT_FALSE(outline_coloured(g, 13, 13));  // 4.24
    EXPECT_EQ(pixel(g, 10, 10)[3], 0);          // the hole stays transparent
    EXPECT_EQ(pixel(g, 5, 5)[3], 1);            // alpha kept
    SDL_FreeSurface(g);
    SDL_FreeSurface(src);
}

using GhostDraw = RenderTest;

TEST_F(GhostDraw, SilhouetteThresholdAndFittedDrawing) {
    SDL_Surface* src = filled(40, 20, 255, 255, 255, 1);
    SDL_Rect right{20, 0, 20, 20};
    SDL_FillRect(src, &right, SDL_MapRGBA(src->format, 255, 255, 255, 200));
    clear(255, 255, 255);
    SDL_Texture* t0 = make_alpha_mask_texture(renderer, src, 0);
    SDL_Texture* t1 = make_alpha_mask_texture(renderer, src, 1);
    // 40 x 20 into 200 x 200: 200 x 100, centred vertically
    draw_fitted(renderer, t0, SDL_Rect{0, 0, 200, 200});
    // Scaled by 5, the faint half covers x 300 to 399 and the strong half 400 to 499, in rows 50
    // to 149.
    draw_fitted(renderer, t1, SDL_Rect{300, 0, 200, 200});
    // Drawing without a texture has to return quietly; no pixel of this box is read later.
    draw_fitted(renderer, nullptr, SDL_Rect{600, 0, 200, 200});
    read_back();
    EXPECT_EQ(at(100, 49).r, 255);
    EXPECT_EQ(at(20, 60).r, 0);  // alpha 1 above threshold 0: solid black
    EXPECT_EQ(at(180, 140).r, 0);
    EXPECT_EQ(at(100, 151).r, 255);
    EXPECT_EQ(at(320, 100).r, 255);  // alpha 1 at threshold 1: transparent
    EXPECT_EQ(at(480, 100).r, 0);
    SDL_DestroyTexture(t0);
    SDL_DestroyTexture(t1);
    SDL_FreeSurface(src);
}

TEST_F(GhostDraw, GameGhostSpriteIsTheDownscaledOutline) {
    test_env::link_game_assets();
    SDL_Texture* t = load_ghost_sprite(renderer, "art/red4.png", RED_GHOST_OUTLINE);
    ASSERT_NE(t, nullptr) << SDL_GetError();
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    EXPECT_EQ(h, 44);
    EXPECT_EQ(w, 22);
    SDL_Rect dst{0, 0, w, h};
    SDL_RenderCopy(renderer, t, nullptr, &dst);
    read_back();
    // the middle of the car is grey, its flank the outline colour
    Pixel mid = at(11, 22), flank = at(2, 22);
    EXPECT_NEAR(mid.r, mid.g, 6);
    EXPECT_GT(mid.r, 60);
    EXPECT_GT(flank.r, 60);
    EXPECT_LT(flank.g, 30);
    SDL_DestroyTexture(t);
    EXPECT_EQ(load_ghost_sprite(renderer, "art/none.png", RED_GHOST_OUTLINE), nullptr);
}

// SDL copies the event into its queue, so the local may go out of scope. The keys come out in the
// order pushed.
void push_key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

TEST_F(GhostDraw, TunerKeysStepAndClampAndPrintOnlyChanges) {
    test_env::link_game_assets();
    SDL_SetRenderTarget(renderer, nullptr);
    push_key(SDLK_DOWN);   // at 0: nothing
    push_key(SDLK_UP);     // 4
    push_key(SDLK_LEFT);   // 34
    push_key(SDLK_RIGHT);  // 35
    push_key(SDLK_a);
    // Queued last because it ends the tuner's loop, with true as the result where SDL_QUIT gives
    // false. The letter before it prints nothing.
    push_key(SDLK_ESCAPE);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(run_ghost_tuner(window, renderer));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "outline K = 35 px\n"
              "alpha threshold = 0 (alpha <= 0 is transparent)\n"
              "alpha threshold = 4 (alpha <= 4 is transparent)\n"
              "outline K = 34 px\n"
              "outline K = 35 px\n");

    // 64 steps of 4 make 256, so the last one is cut to 255. K goes from 35 to 200 in 165 steps,
    // and the remaining five print nothing.
    for (int i = 0; i < 64; ++i) push_key(SDLK_UP);
    for (int i = 0; i < 170; ++i) push_key(SDLK_RIGHT);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(run_ghost_tuner(window, renderer));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("alpha threshold = 252 (alpha <= 252 is transparent)\n"
                       "alpha threshold = 255 (alpha <= 255 is transparent)\n"
                       "outline K = 36 px\n"),
              std::string::npos);
    EXPECT_NE(out.find("outline K = 199 px\noutline K = 200 px\n"), std::string::npos);
    EXPECT_EQ(out.find("outline K = 201"), std::string::npos);
    // The line is 19 characters long with its newline, so nothing may follow the first arrival at
    // 200.
    EXPECT_EQ(out.substr(out.size() - 19), "outline K = 200 px\n");
}

}  // namespace
