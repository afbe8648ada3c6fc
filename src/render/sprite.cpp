/*
 * Turns image files and surfaces into textures near their drawn size. A path is loaded as an
 * RGBA32 surface, the target side is worked out from the renderer, a larger picture is shrunk by
 * area averaging, and the result is uploaded. Input surfaces stay with the caller, and failure
 * travels up as a null pointer. The side is read when a texture is made, so an existing texture
 * does not follow a later change of output size.
 */
#include "render/sprite.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "base/png_size.h"

int32_t sprite_target_side(SDL_Renderer* renderer) {
    int out_w = 0, out_h = 0, log_w = 0, log_h = 0;
    if (renderer) {
        SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
        SDL_RenderGetLogicalSize(renderer, &log_w, &log_h);
    }
    // Without a renderer, or with no logical size set (SDL then reports 0), there is no ratio to
    // take, so the unscaled side is used.
    if (out_h <= 0 || log_h <= 0) return 44;
    // Output height over logical height, times 44: 1080 over 720 gives 66, while 360 over 720
    // gives 22 and is raised to 32.
    return std::max<int32_t>(32, static_cast<int32_t>(std::lround(double(out_h) / log_h * 22 * 2)));
}

SDL_Surface* area_filter_surface(SDL_Surface* source, int dw, int dh) {
    if (!source || dw <= 0 || dh <= 0) return nullptr;
    SDL_Surface* src = source;
    // The loops below read bytes 0 to 3 as R, G, B, A, so any other format is converted first,
    // into a copy that must be freed here on every way out.
    if (source->format->format != SDL_PIXELFORMAT_RGBA32) {
        src = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
        if (!src) return nullptr;
    }
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_RGBA32);
    if (!dst || SDL_LockSurface(src) != 0) {
        if (dst) SDL_FreeSurface(dst);
        if (src != source) SDL_FreeSurface(src);
        return nullptr;
    }
    SDL_LockSurface(dst);
    const int w = src->w, h = src->h;
    const double sx = double(w) / dw, sy = double(h) / dh;
    for (int y = 0; y < dh; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        // Rounding can carry y1 a hair past h; the min keeps the reads inside the source.
        const int j_end = std::min(h, static_cast<int>(std::ceil(y1)));
        uint8_t* out = static_cast<uint8_t*>(dst->pixels) + y * dst->pitch;
        for (int x = 0; x < dw; ++x) {
            // The span may cover fractions of source pixels: from 3 wide to 2 the step is 1.5, so
            // output column 0 takes all of source column 0 and half of column 1.
            const double x0 = x * sx, x1 = (x + 1) * sx;
            const int i_end = std::min(w, static_cast<int>(std::ceil(x1)));
            double A = 0, R = 0, G = 0, B = 0, W = 0;
            for (int j = static_cast<int>(std::floor(y0)); j < j_end; ++j) {
                const double oy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                if (oy <= 0) continue;
                const uint8_t* row = static_cast<const uint8_t*>(src->pixels) + j * src->pitch;
                for (int i = static_cast<int>(std::floor(x0)); i < i_end; ++i) {
                    const double ox = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
                    if (ox <= 0) continue;
                    const double wt = ox * oy;
                    const uint8_t* p = row + i * 4;
                    const double aw = p[3] * wt;
                    A += aw;
                    R += p[0] * aw;
                    G += p[1] * aw;
                    B += p[2] * aw;
                    W += wt;
                }
            }
            uint8_t* q = out + x * 4;
            if (A > 0) {
                auto chan = [](double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); };
                // Colour is divided by the summed alpha, and alpha by the summed area: an opaque
                // red pixel averaged evenly with a transparent one stays full red at alpha 127.
                q[0] = chan(R / A);
                q[1] = chan(G / A);
                q[2] = chan(B / A);
                q[3] = chan(A / W);
            } else {
                q[0] = q[1] = q[2] = q[3] = 0;
            }
        }
    }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
    if (src != source) SDL_FreeSurface(src);
    return dst;
}

SDL_Surface* sprite_sized_surface(SDL_Surface* surface, int32_t side) {
    if (!surface || surface->w <= 0 || surface->h <= 0) return nullptr;
    const int w = surface->w, h = surface->h;
    int dw, dh;
    if (w >= h) {
        dw = std::min(side, w);
        // A thin picture keeps at least one pixel: 300 x 2 at a side of 44 rounds to height 0,
        // raised to 1.
        dh = std::max(1, static_cast<int>(std::lround(double(dw) * h / w)));
    } else {
        dh = std::min(side, h);
        dw = std::max(1, static_cast<int>(std::lround(double(dh) * w / h)));
    }
    // A picture that is small enough is still copied, in its own format, so the caller owns the
    // result either way.
    if (std::max(w, h) <= side) return SDL_DuplicateSurface(surface);
    return area_filter_surface(surface, dw, dh);
}

SDL_Texture* make_sprite_texture(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!surface || surface->w <= 0 || surface->h <= 0) return nullptr;
    const int a = sprite_target_side(renderer);
    // Uploading directly spares the duplicate that sprite_sized_surface would make.
    if (std::max(surface->w, surface->h) <= a) return SDL_CreateTextureFromSurface(renderer, surface);
    SDL_Surface* small = sprite_sized_surface(surface, a);
    if (!small) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, small);
    SDL_FreeSurface(small);
    return texture;
}

SDL_Surface* load_rgba_surface(const char* path) {
    // A picture too large to hold is refused before decoding; anything else
    // is left to SDL_image and its own error text.
    uint32_t w = 0, h = 0;
    if (read_png_size(path, w, h) && !picture_fits_limits(path)) {
        SDL_SetError("picture %s is too large", path);
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a separate surface, so the decoded one goes whether or not it succeeded.
    SDL_FreeSurface(loaded);
    return rgba;
}

SDL_Texture* load_sprite_texture(SDL_Renderer* renderer, const char* path) {
    SDL_Surface* rgba = load_rgba_surface(path);
    if (!rgba) return nullptr;
    SDL_Texture* texture = make_sprite_texture(renderer, rgba);
    // The texture holds its own pixels, so the surface is freed even when making the texture
    // failed.
    SDL_FreeSurface(rgba);
    return texture;
}
