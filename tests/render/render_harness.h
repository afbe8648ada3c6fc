// A software renderer drawing into a 1280 x 720 target texture under the dummy
// video driver, with pixel read-back, fonts from the game folder and a small
// hand-made track.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/font_set.h"
#include "render/render_settings.h"
#include "test_env.h"
#include "track/track.h"

// One read-back pixel, its channels in the byte order of RGBA32. Subtracting two channels promotes
// them to int, so a difference may be negative and needs std::abs.
struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// A test draws, calls read_back(), then inspects the copy through at() or changed_box(). Anything
// drawn later stays unseen until the next read_back().
class RenderTest : public ::testing::Test {
  protected:
    // The handles start null so that TearDown, which runs even when an ASSERT ends SetUp early,
    // releases just what was made.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    FontSet fonts;
    // A test that closes the fonts itself must set this back to false, or TearDown closes them a
    // second time.
    bool fonts_open = false;
    std::vector<uint8_t> pixels;  // RGBA32 of the target, row-major
    int width = 1280, height = 720;

    void SetUp() override {
        // These settings are globals that outlive a test, and some tests change them, so each test
        // starts from the same values.
        world_scale = 18;
        zoom_level = 0;
        smooth_panning = false;
        alt_ghost_sprite = false;
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        IMG_Init(IMG_INIT_PNG);
        ASSERT_EQ(TTF_Init(), 0);
        window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
        ASSERT_NE(target, nullptr) << SDL_GetError();
        SDL_SetRenderTarget(renderer, target);
        clear(0, 0, 0);
    }

    void TearDown() override {
        // Fonts go first, while the renderer and SDL_ttf are still up: closing them also empties
        // the text cache, whose textures belong to the renderer.
        if (fonts_open) close_font_set(fonts);
        if (target) SDL_DestroyTexture(target);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }

    void open_fonts() {
        test_env::link_game_assets();
        open_font_set(fonts, 1.0);
        fonts_open = true;
    }

    void clear(uint8_t r, uint8_t g, uint8_t b) {
        // The blend mode and the colour stay set on the renderer after the clear.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, r, g, b, 255);
        SDL_RenderClear(renderer);
    }

    // The ASSERT returns from this helper alone; after a failure the calling test carries on.
    void read_back() {
        pixels.assign(size_t(width) * height * 4, 0);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4), 0)
            << SDL_GetError();
    }

    // There is no bounds check: read_back() must have run, and x and y must lie inside the target.
    // Pixel (2, 1) starts at byte (1 * 1280 + 2) * 4 = 5128.
    Pixel at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    // Bounding box of pixels that differ from the background colour inside a
    // region; w = 0 when none do.
    SDL_Rect changed_box(SDL_Rect region, Pixel bg, int tolerance = 8) const {
        // The box starts inside out, so the first differing pixel sets all four edges, and x1
        // still at -1 means that none differed.
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        for (int y = region.y; y < region.y + region.h; ++y)
            for (int x = region.x; x < region.x + region.w; ++x) {
                Pixel p = at(x, y);
                // Alpha is not compared. With the default tolerance a channel that is off by 8
                // counts as unchanged, by 9 as changed.
                if (std::abs(p.r - bg.r) > tolerance || std::abs(p.g - bg.g) > tolerance ||
                    std::abs(p.b - bg.b) > tolerance) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        if (x1 < 0) return SDL_Rect{0, 0, 0, 0};
        return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    // Saves what was read back, for looking at a failing picture.
    void save_png(const std::string& path) const {
        // The surface borrows the buffer of pixels without copying it, so freeing the surface
        // leaves the vector intact.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
    }
};

// A track from rows of cell characters; the goal box is the bounding box of
// its '!' cells.
inline Track make_track(const std::vector<std::string>& rows) {
    Track t;
    t.height = static_cast<int32_t>(rows.size());
    // The first row sets the width, so the other rows must be at least as long.
    t.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    t.goal_min_col = t.goal_min_row = INT32_MAX;
    t.goal_max_col = t.goal_max_row = -1;
    for (int r = 0; r < t.height; ++r)
        for (int c = 0; c < t.width; ++c) {
            char ch = rows[r][c];
            t.cells.push_back(static_cast<uint8_t>(ch));
            if (ch == '!') {
                t.goal_min_col = std::min(t.goal_min_col, c), t.goal_max_col = std::max(t.goal_max_col, c);
                t.goal_min_row = std::min(t.goal_min_row, r), t.goal_max_row = std::max(t.goal_max_row, r);
            }
        }
    // Without a '!' cell the box would keep its inside-out start values; it becomes the single
    // cell 0, 0 instead.
    if (t.goal_max_col < 0) t.goal_min_col = t.goal_min_row = t.goal_max_col = t.goal_max_row = 0;
    return t;
}

// A plain rectangle of road and grass of any size.
inline Track blank_track(int32_t width, int32_t height, char cell = '.') {
    Track t;
    t.width = width;
    t.height = height;
    t.cells.assign(size_t(width) * height, static_cast<uint8_t>(cell));
    return t;
}
