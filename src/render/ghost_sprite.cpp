/*
 * Turns car art into grey outlined ghosts or black alpha masks and draws a texture fitted into a
 * rectangle. load_ghost_sprite passes the decoded art through make_ghost_surface at its stored
 * size, then hands the result to make_sprite_texture. Intermediate surfaces are freed here, while
 * a returned surface or texture belongs to the caller. A failed load or conversion comes back as
 * null, which draw_fitted accepts by drawing nothing.
 */
#include "render/ghost_sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/sprite.h"
#include "render/text.h"

SDL_Surface* make_ghost_surface(SDL_Surface* surface, int k, uint32_t outline_color) {
    if (!surface) return nullptr;
    SDL_Surface* out = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!out) return nullptr;
    if (SDL_LockSurface(out) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    const int w = out->w, h = out->h;
    // Rows are stepped by pitch, not w * 4, because SDL may pad them.
    auto px = [&](int x, int y) { return static_cast<uint8_t*>(out->pixels) + y * out->pitch + x * 4; };
    std::vector<float> d(size_t(w) * h, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = px(x, y);
            if (p[3] == 0) continue;
            // Luma lifted by 40 so dark paint still shows: pure red 200 gives 59.8 + 40, stored as
            // 99. Alpha is untouched, so soft edges stay soft.
            const double g = std::clamp(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 40, 0.0, 255.0);
            p[0] = p[1] = p[2] = static_cast<uint8_t>(g);
            // Larger than any real distance, so the sweeps can only lower it; outside pixels stay
            // exactly 0, which the later tests rely on.
            d[size_t(y) * w + x] = 1e9f;
        }
    // Chamfer distance to the nearest outside pixel; beyond the border is outside.
    const float diag = 1.4142135f;
    auto at = [&](int x, int y) -> float { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : d[size_t(y) * w + x]; };
    // This sweep carries distances from the left and above, the next one from the right and below.
    // Each reads neighbours it has already updated, so the loop directions matter.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float& v = d[size_t(y) * w + x];
            if (v == 0) continue;
            v = std::min({v, at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + diag, at(x + 1, y - 1) + diag});
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            float& v = d[size_t(y) * w + x];
            if (v == 0) continue;
            v = std::min({v, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + diag, at(x - 1, y + 1) + diag});
        }
    const SDL_Color c = unpack_rgba(outline_color);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = d[size_t(y) * w + x];
            // An edge pixel has distance 1, so k = 35 colours 34 pixels in from a straight edge,
            // and k of 0 or 1 colours none.
            if (v == 0 || v >= static_cast<float>(k)) continue;
            uint8_t* p = px(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    SDL_UnlockSurface(out);
    return out;
}

SDL_Texture* load_ghost_sprite(SDL_Renderer* renderer, const char* path, uint32_t outline_color) {
    SDL_Surface* art = load_rgba_surface(path);
    if (!art) return nullptr;
    SDL_Surface* ghost = make_ghost_surface(art, GHOST_OUTLINE_K, outline_color);
    SDL_FreeSurface(art);
    if (!ghost) return nullptr;
    SDL_Texture* texture = make_sprite_texture(renderer, ghost);
    SDL_FreeSurface(ghost);
    return texture;
}

SDL_Texture* make_alpha_mask_texture(SDL_Renderer* renderer, SDL_Surface* surface, int threshold) {
    if (!surface) return nullptr;
    SDL_Surface* mask = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!mask) return nullptr;
    if (SDL_LockSurface(mask) == 0) {
        for (int y = 0; y < mask->h; ++y) {
            uint8_t* row = static_cast<uint8_t*>(mask->pixels) + y * mask->pitch;
            for (int x = 0; x < mask->w; ++x) {
                uint8_t* p = row + x * 4;
                // Strictly above: threshold 0 keeps every pixel that is not fully transparent, and
                // 255 empties the mask.
                const bool solid = p[3] > threshold;
                p[0] = p[1] = p[2] = 0;
                p[3] = solid ? 255 : 0;
            }
        }
        SDL_UnlockSurface(mask);
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, mask);
    SDL_FreeSurface(mask);
    if (texture) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return texture;
}

void draw_fitted(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& rect) {
    if (!texture) return;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return;
    // The tighter side decides: a 200x100 texture in a 560x560 rect scales by 2.8 to 560x280,
    // leaving 140 pixels above and below.
    const double c = std::min(double(rect.h) / th, double(rect.w) / tw);
    const int w = static_cast<int>(std::lround(tw * c)), h = static_cast<int>(std::lround(th * c));
    SDL_Rect dst{rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
}
