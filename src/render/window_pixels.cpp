#include "render/window_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool g_allowed = true;

bool software_renderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
}

// The renderer's viewport in output pixels, where its drawing is placed and
// clipped: SDL keeps it to itself and hands out only a rounded logical one, so
// it is worked out here by SDL's own rule for a logical size (the whole
// output at the same aspect, else bars above and below or at the sides).
// False where that rule does not apply: no logical size, integer scaling or
// the overscan mode.
bool pixel_viewport(SDL_Renderer* renderer, SDL_Rect& out) {
    int lw = 0, lh = 0, w = 0, h = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    if (lw <= 0 || lh <= 0 || SDL_RenderGetIntegerScale(renderer)) return false;
    const char* mode = SDL_GetHint(SDL_HINT_RENDER_LOGICAL_SIZE_MODE);
    if (mode && (mode[0] == '1' || SDL_strcasecmp(mode, "overscan") == 0)) return false;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    const float want = float(lw) / float(lh), real = float(w) / float(h);
    if (std::fabs(double(want) - double(real)) < 0.0001) {
        out = SDL_Rect{0, 0, w, h};
    } else if (want > real) {
        const float scale = float(w) / float(lw);
        const int vh = static_cast<int>(std::floor(double(float(lh) * scale)));
        out = SDL_Rect{0, (h - vh) / 2, w, vh};
    } else {
        const float scale = float(h) / float(lh);
        const int vw = static_cast<int>(std::floor(double(float(lw) * scale)));
        out = SDL_Rect{(w - vw) / 2, 0, vw, h};
    }
    return true;
}

int64_t cross(const BlendCorner& a, const BlendCorner& b, int64_t x, int64_t y) {
    return int64_t(b.x2 - a.x2) * (y - a.y2) - int64_t(b.y2 - a.y2) * (x - a.x2);
}

// Whether the edge a -> b owns the pixel centres on it: a top or a left edge.
bool top_left(const BlendCorner& a, const BlendCorner& b, bool clockwise) {
    if (clockwise) return (a.y2 == b.y2 && a.x2 < b.x2) || b.y2 < a.y2;
    return (a.y2 == b.y2 && b.x2 < a.x2) || a.y2 < b.y2;
}

// One pixel of colour `s` (alpha in the top byte) over `d`, with the
// renderer's own rounding: the colour times its alpha and the pixel times the
// rest, each over 256 and rounded down.
uint32_t blend_pixel(uint32_t s, uint32_t d) {
    const uint32_t alpha = s >> 24;
    if (alpha == 0) return d;
    const uint32_t rest = 255 - alpha;
    uint32_t out = 0;
    for (int shift = 0; shift <= 24; shift += 8)
        out |= (((s >> shift & 0xFFu) * alpha >> 8) + ((d >> shift & 0xFFu) * rest >> 8)) << shift;
    return out;
}

}  // namespace

void allow_window_drawing(bool allow) {
    g_allowed = allow;
}

bool window_pixels(SDL_Renderer* renderer, WindowPixels& out) {
    if (!g_allowed || !software_renderer(renderer) || SDL_GetRenderTarget(renderer) ||
        SDL_RenderIsClipEnabled(renderer))
        return false;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!screen || SDL_MUSTLOCK(screen) || screen->format->BytesPerPixel != 4 || !screen->pixels) return false;
    SDL_Rect viewport{};
    if (!pixel_viewport(renderer, viewport)) return false;
    float sx = 0, sy = 0;
    SDL_RenderGetScale(renderer, &sx, &sy);
    if (sx <= 0 || sy <= 0) return false;
    SDL_RenderFlush(renderer);
    out.pixels = static_cast<uint8_t*>(screen->pixels);
    out.pitch = screen->pitch;
    out.w = screen->w;
    out.h = screen->h;
    out.format = screen->format->format;
    out.viewport = viewport;
    out.scale_x = sx;
    out.scale_y = sy;
    out.black = SDL_MapRGBA(screen->format, 0, 0, 0, 255);
    return true;
}

void fill_black_around(const WindowPixels& window, const SDL_Rect& area, const SDL_Rect& covered) {
    const SDL_Rect whole{0, 0, window.w, window.h};
    SDL_Rect a{};
    if (!SDL_IntersectRect(&area, &whole, &a)) return;
    SDL_Rect c{};
    if (!SDL_IntersectRect(&a, &covered, &c)) c = SDL_Rect{a.x, a.y, 0, 0};
    auto fill = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(window.pixels + size_t(y) * size_t(window.pitch));
            std::fill(row + x0, row + x1, window.black);
        }
    };
    if (c.w == 0 || c.h == 0) return fill(a.x, a.x + a.w, a.y, a.y + a.h);
    fill(a.x, a.x + a.w, a.y, c.y);
    fill(a.x, a.x + a.w, c.y + c.h, a.y + a.h);
    fill(a.x, c.x, c.y, c.y + c.h);
    fill(c.x + c.w, a.x + a.w, c.y, c.y + c.h);
}

bool clear_outside_viewport(SDL_Renderer* renderer) {
    WindowPixels window;
    if (!window_pixels(renderer, window)) return false;
    fill_black_around(window, SDL_Rect{0, 0, window.w, window.h}, window.viewport);
    return true;
}

void fill_blended(SDL_Renderer* renderer, const SDL_Rect& logical, SDL_Color colour) {
    WindowPixels window;
    const bool straight = window_pixels(renderer, window) &&
                          (window.format == SDL_PIXELFORMAT_RGB888 || window.format == SDL_PIXELFORMAT_ARGB8888);
    if (!straight) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
        SDL_RenderFillRect(renderer, &logical);
        return;
    }
    // The renderer's rectangle: scaled, cut to whole pixels, at least one
    // pixel a side, moved into the viewport and cut to it.
    const float x = float(logical.x) * window.scale_x, y = float(logical.y) * window.scale_y;
    const float w = float(logical.w) * window.scale_x, h = float(logical.h) * window.scale_y;
    const SDL_Rect rect{static_cast<int>(x) + window.viewport.x, static_cast<int>(y) + window.viewport.y,
                        std::max(static_cast<int>(w), 1), std::max(static_cast<int>(h), 1)};
    const SDL_Rect whole{0, 0, window.w, window.h};
    SDL_Rect on_window{}, cut{};
    if (!SDL_IntersectRect(&rect, &whole, &on_window) || !SDL_IntersectRect(&on_window, &window.viewport, &cut)) return;
    // its arithmetic: the colour and the pixel each weighted, over 255, rounded down
    const uint32_t a = colour.a, rest = 255 - a;
    const uint32_t r = colour.r * a / 255, g = colour.g * a / 255, b = colour.b * a / 255;
    const bool alpha = window.format == SDL_PIXELFORMAT_ARGB8888;
    for (int32_t row = cut.y; row < cut.y + cut.h; ++row) {
        auto* p = reinterpret_cast<uint32_t*>(window.pixels + size_t(row) * size_t(window.pitch)) + cut.x;
        for (int32_t n = 0; n < cut.w; ++n) {
            const uint32_t d = p[n];
            const uint32_t out = (rest * (d >> 16 & 0xFFu) / 255 + r) << 16 | (rest * (d >> 8 & 0xFFu) / 255 + g) << 8 |
                                 (rest * (d & 0xFFu) / 255 + b);
            p[n] = alpha ? out | (rest * (d >> 24) / 255 + a) << 24 : out;
        }
    }
}

SDL_Rect window_clip(const WindowPixels& window, const SDL_Rect& logical) {
    SDL_Rect clip{static_cast<int>(std::floor(double(logical.x) * double(window.scale_x))) + window.viewport.x,
                  static_cast<int>(std::floor(double(logical.y) * double(window.scale_y))) + window.viewport.y,
                  static_cast<int>(std::floor(double(logical.w) * double(window.scale_x))),
                  static_cast<int>(std::floor(double(logical.h) * double(window.scale_y)))};
    SDL_Rect cut{};
    if (!SDL_IntersectRect(&window.viewport, &clip, &cut)) return SDL_Rect{0, 0, 0, 0};
    return cut;
}

void blend_triangle(const WindowPixels& window, const SDL_Rect& clip, const BlendCorner& c0, const BlendCorner& c1,
                    const BlendCorner& c2, uint8_t r, uint8_t g, uint8_t b) {
    int64_t area = cross(c0, c1, c2.x2, c2.y2);
    if (area == 0) return;
    // the pixels whose centres can lie inside: the corners' box, its far
    // edges left out, cut to the window and the clip
    const int32_t min_x = std::min({c0.x2, c1.x2, c2.x2}), max_x = std::max({c0.x2, c1.x2, c2.x2});
    const int32_t min_y = std::min({c0.y2, c1.y2, c2.y2}), max_y = std::max({c0.y2, c1.y2, c2.y2});
    const SDL_Rect box{min_x >> 1, min_y >> 1, (max_x - min_x) >> 1, (max_y - min_y) >> 1};
    const SDL_Rect whole{0, 0, window.w, window.h};
    SDL_Rect on_window{}, rect{};
    if (!SDL_IntersectRect(&box, &whole, &on_window) || !SDL_IntersectRect(&on_window, &clip, &rect)) return;

    const bool clockwise = area > 0;
    area = std::llabs(area);
    // edge functions at the first pixel's centre and their steps a pixel
    // right and down, positive inside
    const int64_t sign = clockwise ? 1 : -1;
    const int64_t step_x0 = sign * 2 * (c1.y2 - c2.y2), step_x1 = sign * 2 * (c2.y2 - c0.y2),
                  step_x2 = sign * 2 * (c0.y2 - c1.y2);
    const int64_t step_y0 = sign * 2 * (c2.x2 - c1.x2), step_y1 = sign * 2 * (c0.x2 - c2.x2),
                  step_y2 = sign * 2 * (c1.x2 - c0.x2);
    const int64_t px = int64_t(rect.x) * 2 + 1, py = int64_t(rect.y) * 2 + 1;
    int64_t row0 = sign * cross(c1, c2, px, py), row1 = sign * cross(c2, c0, px, py),
            row2 = sign * cross(c0, c1, px, py);
    const int64_t bias0 = top_left(c1, c2, clockwise) ? 0 : -1, bias1 = top_left(c2, c0, clockwise) ? 0 : -1,
                  bias2 = top_left(c0, c1, clockwise) ? 0 : -1;
    const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    const bool uniform = c0.alpha == c1.alpha && c1.alpha == c2.alpha;
    for (int32_t y = 0; y < rect.h; ++y) {
        int64_t w0 = row0, w1 = row1, w2 = row2;
        auto* line = reinterpret_cast<uint32_t*>(window.pixels + size_t(rect.y + y) * size_t(window.pitch)) + rect.x;
        for (int32_t x = 0; x < rect.w; ++x) {
            if (w0 + bias0 >= 0 && w1 + bias1 >= 0 && w2 + bias2 >= 0) {
                const uint32_t a =
                    uniform ? c0.alpha : uint32_t((w0 * c0.alpha + w1 * c1.alpha + w2 * c2.alpha) / area);
                line[x] = blend_pixel(a << 24 | rgb, line[x]);
            }
            w0 += step_x0;
            w1 += step_x1;
            w2 += step_x2;
        }
        row0 += step_y0;
        row1 += step_y1;
        row2 += step_y2;
    }
}
