#include "render/track_tiles.h"

#include <algorithm>
#include <cmath>

#include "render/view.h"
#include "track/track.h"

namespace {

uint32_t g_generation = 1;

int64_t tile_key(int32_t i, int32_t j) {
    return (int64_t(i) << 32) | uint32_t(j);
}

void destroy_level(ViewTiles& t) {
    if (t.level) SDL_DestroyTexture(t.level);
    t.level = nullptr;
    t.level_of = nullptr;
    t.level_w = t.level_h = t.halvings = 0;
}

bool level_matches(const ViewTiles& t, const SDL_Texture* picture, int32_t halvings) {
    return t.level && t.level_of == picture && t.level_generation == g_generation && t.halvings == halvings;
}

// Switches the render target to a texture and back. SDL restores the window's
// logical size and scale by itself, but not those of a texture target.
struct TargetSwitch {
    SDL_Renderer* renderer;
    SDL_Texture* previous;
    int logical_w = 0, logical_h = 0;
    float scale_x = 1, scale_y = 1;
    SDL_Rect viewport{};
    explicit TargetSwitch(SDL_Renderer* r) : renderer(r), previous(SDL_GetRenderTarget(r)) {
        SDL_RenderGetLogicalSize(r, &logical_w, &logical_h);
        SDL_RenderGetScale(r, &scale_x, &scale_y);
        SDL_RenderGetViewport(r, &viewport);
    }
    ~TargetSwitch() {
        SDL_SetRenderTarget(renderer, previous);
        if (!previous) return;
        if (logical_w > 0 && logical_h > 0) {
            SDL_RenderSetLogicalSize(renderer, logical_w, logical_h);
        } else {
            SDL_RenderSetScale(renderer, scale_x, scale_y);
            SDL_RenderSetViewport(renderer, &viewport);
        }
    }
};

// The picture halved `halvings` times, each pass a linear copy at exactly half
// the size (every pixel the average of four), into own's level.
bool build_level(SDL_Renderer* renderer, ViewTiles& own, SDL_Texture* picture, int32_t w, int32_t h, int32_t halvings) {
    destroy_level(own);
    SDL_BlendMode picture_blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(picture, &picture_blend);
    SDL_ScaleMode picture_scale = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(picture, &picture_scale);
    SDL_Texture* from = picture;
    bool ok = true;
    TargetSwitch target(renderer);
    for (int32_t n = 0; n < halvings && ok; ++n) {
        const int32_t hw = std::max(1, (w + 1) / 2), hh = std::max(1, (h + 1) / 2);
        SDL_Texture* half = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, hw, hh);
        ok = half && SDL_SetRenderTarget(renderer, half) == 0;
        if (ok) {
            SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(from, SDL_ScaleModeLinear);
            SDL_RenderCopy(renderer, from, nullptr, nullptr);
            SDL_SetTextureScaleMode(half, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(half, picture_blend);
        }
        if (from != picture) SDL_DestroyTexture(from);
        from = half;
        w = hw;
        h = hh;
    }
    SDL_SetTextureBlendMode(picture, picture_blend);
    SDL_SetTextureScaleMode(picture, picture_scale);
    if (!ok) {
        if (from && from != picture) SDL_DestroyTexture(from);
        return false;
    }
    own.level = from;
    own.level_w = w;
    own.level_h = h;
    own.halvings = halvings;
    own.level_of = picture;
    own.level_generation = g_generation;
    return true;
}

struct Span {
    int32_t start = 0, end = 0;  // output pixels, end exclusive
};

Span output_span(int32_t logical_start, int32_t logical_len, float scale) {
    return Span{static_cast<int32_t>(std::lround(logical_start * double(scale))),
                static_cast<int32_t>(std::lround((logical_start + logical_len) * double(scale)))};
}

}  // namespace

void invalidate_track_tiles() {
    ++g_generation;
}

int32_t picture_halvings(int32_t picture_w, int32_t picture_h, int32_t extent_w, int32_t extent_h) {
    int32_t n = 0;
    int32_t w = picture_w, h = picture_h;
    // halve while the picture is still at least twice the drawn size on both axes
    while (w >= 2 * std::max(1, extent_w) && h >= 2 * std::max(1, extent_h) && n < 16) {
        w = std::max(1, (w + 1) / 2);
        h = std::max(1, (h + 1) / 2);
        ++n;
    }
    return n;
}

void destroy_view_tiles(ViewTiles& tiles) {
    if (tiles.atlas) SDL_DestroyTexture(tiles.atlas);
    destroy_level(tiles);
    tiles = ViewTiles{};
}

bool draw_track_tiles(SDL_Renderer* renderer, const Camera& own, const Camera& other, SDL_Texture* picture,
                      int32_t picture_w, int32_t picture_h, const Track& track, const ViewPlacement& place) {
    if (!picture || picture_w <= 0 || picture_h <= 0) return false;
    ViewTiles& t = own.tiles;
    const ViewRect& vp = own.viewport;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    if (sx <= 0 || sy <= 0) return false;
    const double k = pixels_per_cell();
    const int32_t track_w = std::max<int32_t>(1, static_cast<int32_t>(std::lround(k * track.width)));
    const int32_t track_h = std::max<int32_t>(1, static_cast<int32_t>(std::lround(k * track.height)));
    // the track's extent and the view in output pixels, relative to the renderer's viewport
    const int32_t extent_w = std::max<int32_t>(1, static_cast<int32_t>(std::lround(track_w * double(sx))));
    const int32_t extent_h = std::max<int32_t>(1, static_cast<int32_t>(std::lround(track_h * double(sy))));
    const int32_t ox = static_cast<int32_t>(std::lround(place.origin_x * double(sx)));
    const int32_t oy = static_cast<int32_t>(std::lround(place.origin_y * double(sy)));
    const Span view_x = output_span(vp.x, vp.w, sx), view_y = output_span(vp.y, vp.h, sy);
    const Span on_x{std::max(view_x.start, ox), std::min(view_x.end, ox + extent_w)};
    const Span on_y{std::max(view_y.start, oy), std::min(view_y.end, oy + extent_h)};
    if (on_x.start >= on_x.end || on_y.start >= on_y.end) return true;

    const int32_t S = kTrackTileSize;
    const int32_t slots_x = (view_x.end - view_x.start + S - 1) / S + 1;
    const int32_t slots_y = (view_y.end - view_y.start + S - 1) / S + 1;
    if (!t.atlas || t.slots_x != slots_x || t.slots_y != slots_y) {
        if (t.atlas) SDL_DestroyTexture(t.atlas);
        t.atlas =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, slots_x * S, slots_y * S);
        if (!t.atlas) return false;
        SDL_SetTextureBlendMode(t.atlas, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t.atlas, SDL_ScaleModeNearest);
        t.slots_x = slots_x;
        t.slots_y = slots_y;
        t.slot_key.assign(size_t(slots_x) * slots_y, -1);
    }
    if (t.source != picture || t.generation != g_generation || t.source_w != picture_w || t.source_h != picture_h ||
        t.extent_w != extent_w || t.extent_h != extent_h) {
        std::fill(t.slot_key.begin(), t.slot_key.end(), -1);
        t.source = picture;
        t.generation = g_generation;
        t.source_w = picture_w;
        t.source_h = picture_h;
        t.extent_w = extent_w;
        t.extent_h = extent_h;
    }

    const int32_t i0 = (on_x.start - ox) / S, i1 = (on_x.end - 1 - ox) / S;
    const int32_t j0 = (on_y.start - oy) / S, j1 = (on_y.end - 1 - oy) / S;
    auto slot_of = [&](int32_t i, int32_t j) { return size_t(j % slots_y) * slots_x + size_t(i % slots_x); };

    // make the tiles that are missing, all under one change of render target
    bool missing = false;
    for (int32_t j = j0; j <= j1 && !missing; ++j)
        for (int32_t i = i0; i <= i1 && !missing; ++i) missing = t.slot_key[slot_of(i, j)] != tile_key(i, j);
    if (missing) {
        SDL_Texture* source = picture;
        int32_t source_w = picture_w, source_h = picture_h;
        const int32_t halvings = picture_halvings(picture_w, picture_h, extent_w, extent_h);
        if (halvings > 0) {
            const ViewTiles& lent = other.tiles;
            if (&other != &own && level_matches(lent, picture, halvings)) {
                destroy_level(t);
                source = lent.level;
                source_w = lent.level_w;
                source_h = lent.level_h;
            } else if (level_matches(t, picture, halvings) ||
                       build_level(renderer, t, picture, picture_w, picture_h, halvings)) {
                source = t.level;
                source_w = t.level_w;
                source_h = t.level_h;
            }
        } else {
            destroy_level(t);
        }
        SDL_BlendMode source_blend = SDL_BLENDMODE_NONE;
        SDL_GetTextureBlendMode(source, &source_blend);
        SDL_ScaleMode source_scale = SDL_ScaleModeLinear;
        SDL_GetTextureScaleMode(source, &source_scale);
        SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
        TargetSwitch target(renderer);
        if (SDL_SetRenderTarget(renderer, t.atlas) != 0) return false;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RendererInfo info;
        const bool software =
            SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
        const double per_x = double(source_w) / extent_w, per_y = double(source_h) / extent_h;
        for (int32_t j = j0; j <= j1; ++j) {
            for (int32_t i = i0; i <= i1; ++i) {
                const size_t slot = slot_of(i, j);
                if (t.slot_key[slot] == tile_key(i, j)) continue;
                const int32_t slot_x = int32_t(slot % slots_x) * S, slot_y = int32_t(slot / slots_x) * S;
                const SDL_Rect cell{slot_x, slot_y, S, S};
                SDL_RenderSetClipRect(renderer, &cell);
                // a transparent picture lies over black, as the view beneath it is
                if (source_blend != SDL_BLENDMODE_NONE) SDL_RenderFillRect(renderer, &cell);
                // the source pixels this tile samples, one more on each side for the filter
                const int32_t x0 = i * S, y0 = j * S;
                const int32_t u0 = std::max(0, static_cast<int32_t>(std::floor(x0 * per_x)) - 1);
                const int32_t u1 = std::min(source_w, static_cast<int32_t>(std::ceil((x0 + S) * per_x)) + 1);
                const int32_t v0 = std::max(0, static_cast<int32_t>(std::floor(y0 * per_y)) - 1);
                const int32_t v1 = std::min(source_h, static_cast<int32_t>(std::ceil((y0 + S) * per_y)) + 1);
                if (u1 > u0 && v1 > v0) {
                    const SDL_Rect src{u0, v0, u1 - u0, v1 - v0};
                    const double dx = slot_x + u0 / per_x - x0, dy = slot_y + v0 / per_y - y0;
                    const double dw = (u1 - u0) / per_x, dh = (v1 - v0) / per_y;
                    SDL_FRect dst{float(dx), float(dy), float(dw), float(dh)};
                    // The software renderer truncates position and size each on
                    // its own, which can drop the tile's last column; give it
                    // whole pixels that cover the exact rectangle instead.
                    if (software)
                        dst = SDL_FRect{float(std::floor(dx)), float(std::floor(dy)),
                                        float(std::ceil(dx + dw) - std::floor(dx)),
                                        float(std::ceil(dy + dh) - std::floor(dy))};
                    SDL_RenderCopyF(renderer, source, &src, &dst);
                }
                t.slot_key[slot] = tile_key(i, j);
            }
        }
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetTextureScaleMode(source, source_scale);
    }

    // one to one: whole output pixels, nudged a quarter pixel so that rounding
    // and sampling both land inside the intended pixel
    for (int32_t j = j0; j <= j1; ++j) {
        const int32_t y_start = std::max(on_y.start, oy + j * S), y_end = std::min(on_y.end, oy + (j + 1) * S);
        for (int32_t i = i0; i <= i1; ++i) {
            const int32_t x_start = std::max(on_x.start, ox + i * S), x_end = std::min(on_x.end, ox + (i + 1) * S);
            const size_t slot = slot_of(i, j);
            const SDL_Rect src{int32_t(slot % slots_x) * S + (x_start - ox - i * S),
                               int32_t(slot / slots_x) * S + (y_start - oy - j * S), x_end - x_start, y_end - y_start};
            const SDL_FRect dst{(x_start + 0.25f) / sx, (y_start + 0.25f) / sy, (src.w + 0.1f) / sx,
                                (src.h + 0.1f) / sy};
            SDL_RenderCopyF(renderer, t.atlas, &src, &dst);
        }
    }
    return true;
}
