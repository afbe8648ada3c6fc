// Text and sprite helpers shared by the HUD, the banners, the intro and the car
// art. Rendered lines are kept between frames (render/text_cache.h), so an
// unchanged text costs one copy.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>

// Colours are packed as uint32 with red in the lowest byte, then green, blue and
// alpha (an SDL_Color read as a little-endian word).
constexpr uint32_t pack_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
inline SDL_Color unpack_rgba(uint32_t c) {
    return SDL_Color{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
}

struct TextSize {
    int32_t w = 0, h = 0;
};

// Size in logical pixels (rendered size / scale; scale <= 0 means unscaled).
// 0 x 0 for a null font or when measuring fails.
TextSize measure_text(TTF_Font* font, const std::string& text, double scale);
// Draws one line with its top-left corner at (x, y).
void draw_text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int32_t x, int32_t y, uint32_t color,
               double scale, uint8_t alpha);
// Large text with a bevelled colour ramp, a black outline and a drop shadow.
void draw_banner_text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int32_t x, int32_t y,
                      uint32_t base, double scale, uint32_t light, uint32_t dark, uint8_t alpha);

// The bevel's sampling distance in surface pixels and the outline's width in
// logical pixels for a font scale.
int32_t banner_bevel_offset(double scale);
int32_t banner_outline_width(double scale);
