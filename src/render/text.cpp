/*
 * Draws text as textures taken from the cache and converts between font pixels and logical pixels
 * by dividing by the scale. Plain text is one copy; a banner is layered from a shadow, eight
 * outline copies and a bevelled face. Opacity is applied to the texture at each draw and is not
 * part of the cache key, so a fade reuses one rendering. As the textures are shared, each draw
 * sets the modulation it needs.
 */
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/text_cache.h"

namespace {

// At a scale of 1.5, 30 font pixels become 20 logical ones.
int32_t scaled(int v, double scale) {
    return scale > 0 ? static_cast<int32_t>(std::lround(v / scale)) : v;
}

// Rewrites the colour of every visible pixel from the slope of the alpha
// channel across the stroke, leaving alpha itself untouched so that later
// pixels still read the original shape.
void bevel_surface(SDL_Surface* s, int d, uint32_t base, uint32_t light, uint32_t dark) {
    if (SDL_LockSurface(s) != 0) return;
    const SDL_PixelFormat* f = s->format;
    auto pixel = [&](int c, int r) -> Uint32& {
        return *reinterpret_cast<Uint32*>(static_cast<uint8_t*>(s->pixels) + r * s->pitch + c * 4);
    };
    auto alpha_at = [&](int c, int r) -> int {
        // Outside the surface counts as clear, so strokes that touch the border still get an edge.
        if (c < 0 || r < 0 || c >= s->w || r >= s->h) return 0;
        return static_cast<int>((pixel(c, r) & f->Amask) >> f->Ashift);
    };
    const SDL_Color b = unpack_rgba(base), l = unpack_rgba(light), k = unpack_rgba(dark);
    for (int r = 0; r < s->h; ++r) {
        for (int c = 0; c < s->w; ++c) {
            Uint32 p = pixel(c, r);
            Uint32 a = (p & f->Amask) >> f->Ashift;
            if (a == 0) continue;
            // Compares the alpha to the lower left with that to the upper right. An upper right
            // edge gives +1 and turns light, a lower left edge gives -1 and turns dark, and the
            // inside of a stroke gives 0 and keeps the base colour.
            double t = (alpha_at(c - d, r + d) - alpha_at(c + d, r - d)) / 255.0;
            const SDL_Color& towards = t >= 0 ? l : k;
            t = std::min(std::fabs(t), 1.0);
            // From 100 towards 200 at a slope of 0.5 gives 150.
            auto mix = [&](int from, int to) { return static_cast<Uint32>(from + static_cast<int>((to - from) * t)); };
            Uint32 rr = mix(b.r, towards.r), gg = mix(b.g, towards.g), bb = mix(b.b, towards.b);
            pixel(c, r) = (rr << f->Rshift) | (gg << f->Gshift) | (bb << f->Bshift) | (a << f->Ashift);
        }
    }
    SDL_UnlockSurface(s);
}

}  // namespace

int32_t banner_bevel_offset(double scale) {
    if (scale <= 0) scale = 1;
    // Measured in surface pixels, so it grows with the font: 2 at scale 1, 3 at scale 1.5.
    return std::max<int32_t>(2, static_cast<int32_t>(std::lround(2 * scale)));
}

int32_t banner_outline_width(double scale) {
    if (scale <= 0) scale = 1;
    // Measured in logical pixels, so it shrinks as the scale grows: 4 at scale 1, 2 at scale 2 and
    // above.
    return std::max<int32_t>(2, static_cast<int32_t>(std::lround(4 / scale)));
}

TextSize measure_text(TTF_Font* font, const std::string& text, double scale) {
    TextSize size;
    if (!font) return size;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return size;
    size.w = scaled(w, scale);
    size.h = scaled(h, scale);
    return size;
}

void draw_text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int32_t x, int32_t y, uint32_t color,
               double scale, uint8_t alpha) {
    if (!font || text.empty()) return;
    const CachedText line = cached_text(renderer, font, text, unpack_rgba(color));
    if (!line.texture) return;
    SDL_Rect dst{x, y, scaled(line.w, scale), scaled(line.h, scale)};
    // a kept texture may come back from a translucent use
    if (alpha != 255) SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(line.texture, alpha);
    SDL_SetTextureColorMod(line.texture, 255, 255, 255);
    SDL_RenderCopy(renderer, line.texture, nullptr, &dst);
}

namespace {

// Points at the caller's text, so it is only valid during the cached_texture call it is passed to.
struct BevelRequest {
    TTF_Font* font;
    const std::string* text;
    int32_t offset;
    uint32_t base, light, dark;
};

CachedText make_bevelled(SDL_Renderer* renderer, void* context) {
    const BevelRequest& r = *static_cast<BevelRequest*>(context);
    // Rendered in white because only the alpha shape matters; bevel_surface replaces the colours.
    SDL_Surface* surface = TTF_RenderUTF8_Blended(r.font, r.text->c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return CachedText{};
    bevel_surface(surface, r.offset, r.base, r.light, r.dark);
    CachedText t{SDL_CreateTextureFromSurface(renderer, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    return t;
}

}  // namespace

void draw_banner_text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, int32_t x, int32_t y,
                      uint32_t base, double scale, uint32_t light, uint32_t dark, uint8_t alpha) {
    if (!font || alpha == 0 || text.empty()) return;
    // the outline is the plain white rendering; the face is that recoloured
    const CachedText white = cached_text(renderer, font, text, SDL_Color{255, 255, 255, 255});
    if (!white.texture) return;
    BevelRequest request{font, &text, banner_bevel_offset(scale), base, light, dark};
    char key[96];
    // Everything that changes the look is in the key, including the offset, which depends on the
    // scale. The leading b keeps it apart from the plain lines, whose keys start with t.
    std::snprintf(key, sizeof key, "b|%p|%d|%08x%08x%08x|", static_cast<void*>(font), request.offset, base, light,
                  dark);
    const CachedText face = cached_texture(renderer, key + text, &make_bevelled, &request);
    SDL_Texture* outline = white.texture;
    const int32_t w = scaled(white.w, scale), h = scaled(white.h, scale);
    {
        const int32_t s = banner_outline_width(scale);
        // Black modulation turns the white rendering into the outline and shadow without a second
        // texture.
        SDL_SetTextureColorMod(outline, 0, 0, 0);
        SDL_SetTextureBlendMode(outline, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(outline, static_cast<Uint8>(alpha * 110 / 255));
        // Goes first, so the outline and face cover it. At scale 1 it lies 8 pixels right and
        // down, at 110 of 255 opacity.
        SDL_Rect shadow{x + 2 * s, y + 2 * s, w, h};
        SDL_RenderCopy(renderer, outline, nullptr, &shadow);
        SDL_SetTextureAlphaMod(outline, alpha);
        // Eight copies, one step away in each direction, leave a black border once the face covers
        // the middle.
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                if (i == 0 && j == 0) continue;
                SDL_Rect r{x + i * s, y + j * s, w, h};
                SDL_RenderCopy(renderer, outline, nullptr, &r);
            }
        }
        // White text from draw_text uses this same cached texture, so the black must not stay on
        // it.
        SDL_SetTextureColorMod(outline, 255, 255, 255);
    }
    // The same font and text give the same size, so the face fits the outline. If it could not be
    // made, the outline remains alone.
    if (face.texture) {
        SDL_SetTextureColorMod(face.texture, 255, 255, 255);
        SDL_SetTextureBlendMode(face.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(face.texture, alpha);
        SDL_Rect r{x, y, w, h};
        SDL_RenderCopy(renderer, face.texture, nullptr, &r);
    }
}
