// Drawing straight into the software renderer's window against drawing
// through the renderer: the same pixels.
#include "render/window_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/render_settings.h"
#include "render/world.h"

namespace {

// The window's pixels as they are shown (the unused top byte left out).
std::vector<uint32_t> shown(SDL_Window* window) {
    const SDL_Surface* screen = SDL_GetWindowSurface(window);
    std::vector<uint32_t> out(size_t(screen->w) * screen->h);
    for (int y = 0; y < screen->h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(screen->pixels) + size_t(y) * screen->pitch);
        for (int x = 0; x < screen->w; ++x) out[size_t(y) * screen->w + x] = row[x] & 0xFFFFFFu;
    }
    return out;
}

// Every pixel of the window a colour of its own, so that a mark blended over
// the wrong pixel, or with other rounding, shows.
void fill_with_noise(SDL_Window* window) {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    for (int y = 0; y < screen->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) + size_t(y) * screen->pitch);
        for (int x = 0; x < screen->w; ++x)
            row[x] = 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
    }
}

// A drift round a bend that runs from the left view into the right one, its
// samples from just laid to long faded, broken once; and a car spinning on the
// spot (samples on one point, heading turning).
SkidTrail bend_and_spin(uint32_t now) {
    SkidTrail t;
    const int n = 150;
    for (int i = 0; i < n; ++i) {
        if (i >= 60 && i < 66) continue;  // a gap between two drifts
        const double a = i * 0.15 / 8;
        const double x = 20 + 8 * std::sin(a), y = 18 - 8 * std::cos(a);
        t.samples.push_back(TrailSample{x, y, a + 0.4, now - 4500 + uint32_t(i) * 30});
    }
    for (int i = 0; i < 30; ++i) t.samples.push_back(TrailSample{31, 9, i * 0.2, now - uint32_t(i) * 10});
    return t;
}

TEST(SkidMarksInTheWindow, BlendAsTheRenderersTrianglesDo) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const uint32_t now = 100000;
    const SkidTrail trail = bend_and_spin(now);
    for (auto [w, h] : {std::pair{1920, 1080}, {3100, 1603}, {3840, 2400}, {1366, 768}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_Window* window = SDL_CreateWindow("t", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        // 2 pixels a cell as on the shipped tracks, where a quad is under a
        // pixel long, and close up, where it is several
        for (auto [k, level] : {std::pair{2.0, 0}, {2.0, 5}, {23.7, 0}, {23.7, 5}}) {
            zoom_level = level;
            std::vector<uint32_t> drawn[2];
            for (bool straight : {false, true}) {
                allow_window_drawing(straight);
                SDL_RenderFlush(renderer);
                fill_with_noise(window);
                SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
                draw_skid_marks(renderer, trail, 3.3, -7.6, k, ViewRect{0, 0, 640, 720}, now);
                draw_skid_marks(renderer, trail, -2.1, 5.2, k, ViewRect{640, 0, 640, 720}, now);
                SDL_RenderFlush(renderer);
                drawn[straight] = shown(window);
            }
            allow_window_drawing(true);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < drawn[0].size(); ++i)
                if (drawn[0][i] != drawn[1][i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "k " << k << ", zoom " << level << ": first at x " << first % w << ", y "
                                  << first / w << ": " << std::hex << drawn[0][first] << " through the renderer, "
                                  << drawn[1][first] << " straight";
            // and marks were drawn (close up, in both views)
            SDL_RenderFlush(renderer);
            fill_with_noise(window);
            const std::vector<uint32_t> plain = shown(window);
            size_t marked[2] = {0, 0};
            for (size_t i = 0; i < plain.size(); ++i)
                if (plain[i] != drawn[1][i]) ++marked[int(i % w) >= w / 2];
            EXPECT_GT(marked[0], k < 10 ? 100u : 1000u);
            if (k > 10) {
                EXPECT_GT(marked[1], 300u);
            }
        }
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    zoom_level = 0;
    SDL_Quit();
}

// The lap band, the car's square, the speed bar (also at no speed, which the
// renderer still draws a pixel wide), the game-over shade, rectangles over the
// viewport's edges: filled straight into the window as the renderer fills them.
TEST(FilledRectanglesInTheWindow, BlendAsTheRenderersDo) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::pair<SDL_Rect, SDL_Color> fills[] = {
        {{0, 0, 640, 30}, {0, 0, 0, 150}},       {{646, 9, 12, 12}, {220, 70, 70, 255}},
        {{1100, 12, 140, 6}, {60, 60, 60, 200}}, {{1100, 12, 0, 6}, {90, 220, 120, 230}},
        {{0, 30, 1280, 690}, {0, 0, 0, 77}},     {{1270, 700, 40, 40}, {250, 200, 10, 100}},
        {{-5, -7, 20, 20}, {10, 100, 250, 1}},   {{333, 211, 17, 3}, {255, 255, 255, 254}},
    };
    for (auto [w, h] : {std::pair{1920, 1080}, {3100, 1603}, {3840, 2400}, {1366, 768}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_Window* window = SDL_CreateWindow("t", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        std::vector<uint32_t> drawn[2];
        for (bool straight : {false, true}) {
            allow_window_drawing(straight);
            SDL_RenderFlush(renderer);
            fill_with_noise(window);
            for (const auto& [rect, colour] : fills) fill_blended(renderer, rect, colour);
            SDL_RenderFlush(renderer);
            drawn[straight] = shown(window);
        }
        allow_window_drawing(true);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < drawn[0].size(); ++i)
            if (drawn[0][i] != drawn[1][i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at x " << first % w << ", y " << first / w << ": " << std::hex
                              << drawn[0][first] << " through the renderer, " << drawn[1][first] << " straight";
        SDL_RenderFlush(renderer);
        fill_with_noise(window);
        const std::vector<uint32_t> plain = shown(window);
        EXPECT_NE(plain, drawn[1]);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}

}  // namespace
