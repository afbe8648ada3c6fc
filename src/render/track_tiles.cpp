#include "render/track_tiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/parallel_for.h"
#include "render/view.h"
#include "render/window_pixels.h"
#include "track/track.h"

namespace {

uint32_t g_generation = 1;
int32_t g_levels_held = 0;

int64_t tile_key(int32_t i, int32_t j) {
    return (int64_t(i) << 32) | uint32_t(j);
}

void destroy_level(ViewTiles& t) {
    if (t.level) {
        SDL_DestroyTexture(t.level);
        --g_levels_held;
    }
    t.level = nullptr;
    t.level_of = nullptr;
    t.level_w = t.level_h = t.halvings = 0;
}

// Makes `level`, the picture halved `halvings` times to w x h, own's level,
// in place of the one it had.
void keep_level(ViewTiles& own, SDL_Texture* picture, SDL_Texture* level, int32_t w, int32_t h, int32_t halvings) {
    if (own.level != level) {
        destroy_level(own);
        ++g_levels_held;
    }
    own.level = level;
    own.level_w = w;
    own.level_h = h;
    own.halvings = halvings;
    own.level_of = picture;
    own.level_generation = g_generation;
}

// Halves the w x h picture `halvings` times and keeps the last half as own's
// level. make_half(from, w, h, half_w, half_h) makes the half-size copy of
// `from` (w x h), or destroys what it made and gives null; each copy but the
// last is freed once its half is made.
template <typename MakeHalf>
bool halve_into_level(ViewTiles& own, SDL_Texture* picture, int32_t w, int32_t h, int32_t halvings,
                      MakeHalf make_half) {
    // the old level goes first: a track's level is megabytes, never held twice
    destroy_level(own);
    SDL_Texture* from = picture;
    for (int32_t n = 0; n < halvings; ++n) {
        const int32_t hw = std::max(1, (w + 1) / 2), hh = std::max(1, (h + 1) / 2);
        SDL_Texture* half = make_half(from, w, h, hw, hh);
        if (from != picture) SDL_DestroyTexture(from);
        if (!half) return false;
        from = half;
        w = hw;
        h = hh;
    }
    keep_level(own, picture, from, w, h, halvings);
    return true;
}

bool level_matches(const ViewTiles& t, const SDL_Texture* picture, int32_t halvings) {
    return t.level && t.level_of == picture && t.level_generation == g_generation && t.halvings == halvings;
}

// Where the 8-bit channels of a 32-bit pixel lie.
struct Channels {
    int32_t r = 16, g = 8, b = 0, a = 24;
    bool alpha = false;
};

bool channels_of(Uint32 format, Channels& c) {
    int bpp = 0;
    Uint32 rm = 0, gm = 0, bm = 0, am = 0;
    if (SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_FOURCC(format) ||
        !SDL_PixelFormatEnumToMasks(format, &bpp, &rm, &gm, &bm, &am))
        return false;
    auto shift = [](Uint32 mask, int32_t& out) {
        for (int32_t s = 0; s <= 24; s += 8)
            if (mask == 0xFFu << s) return out = s, true;
        return false;
    };
    if (!shift(rm, c.r) || !shift(gm, c.g) || !shift(bm, c.b)) return false;
    c.alpha = am != 0;
    if (c.alpha && !shift(am, c.a)) return false;
    if (!c.alpha) c.a = -1;
    return true;
}

bool software_renderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
}

// Whether a texture's pixels can be read in place: a streaming texture in a
// format the renderer keeps as it is (SDL keeps any other in a converted copy,
// and a lock then hands out a buffer the picture never reached).
bool cpu_readable(SDL_Renderer* renderer, SDL_Texture* texture, Channels& c) {
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    if (!texture || SDL_QueryTexture(texture, &format, &access, &w, &h) != 0) return false;
    if (access != SDL_TEXTUREACCESS_STREAMING || w <= 0 || h <= 0 || !channels_of(format, c)) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    bool native = false;
    for (Uint32 n = 0; n < info.num_texture_formats; ++n) native = native || info.texture_formats[n] == format;
    if (!native) return false;
    const SDL_Rect one{0, 0, 1, 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &one, &pixels, &pitch) != 0) return false;
    SDL_UnlockTexture(texture);
    return pixels != nullptr;
}

// a + (b - a) * w / 256 on every channel at once, w in 0 .. 256
inline uint32_t lerp_pixel(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
    return rb | ag;
}

// The average of four pixels on every channel.
inline uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t m = 0x00FF00FFu;
    const uint32_t rb = (((a & m) + (b & m) + (c & m) + (d & m) + 0x00020002u) >> 2) & m;
    const uint32_t ag =
        ((((a >> 8) & m) + ((b >> 8) & m) + ((c >> 8) & m) + ((d >> 8) & m) + 0x00020002u) << 6) & 0xFF00FF00u;
    return rb | ag;
}

// One source pixel pair of the linear filter and the second one's weight.
struct Tap {
    int32_t first = 0, second = 0;
    uint32_t weight = 0;  // of 256
};

// The taps of output pixels start .. start + count - 1 of an extent over which
// `size` source pixels are stretched: pixel X samples the source at
// (X + 0.5) * per - 0.5, clamped at its edges, as GL's linear filter does.
void taps_for(int32_t start, int32_t count, double per, int32_t size, Tap* out) {
    for (int32_t n = 0; n < count; ++n) {
        const double s = std::clamp((start + n + 0.5) * per - 0.5, 0.0, double(size - 1));
        int32_t first = static_cast<int32_t>(std::floor(s));
        uint32_t weight = static_cast<uint32_t>(std::lround((s - first) * 256));
        if (weight == 256) ++first, weight = 0;
        first = std::min(first, size - 1);
        out[n] = Tap{first, std::min(first + 1, size - 1), weight};
    }
}

// The picture halved `halvings` times on the CPU, each pixel the average of a
// 2 x 2 block (the last row or column repeated on an odd size), into streaming
// textures of the picture's format.
bool build_level_cpu(SDL_Renderer* renderer, ViewTiles& own, SDL_Texture* picture, int32_t w, int32_t h,
                     int32_t halvings) {
    Uint32 format = 0;
    SDL_QueryTexture(picture, &format, nullptr, nullptr, nullptr);
    SDL_BlendMode picture_blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(picture, &picture_blend);
    const auto make_half = [&](SDL_Texture* from, int32_t from_w, int32_t from_h, int32_t hw,
                               int32_t hh) -> SDL_Texture* {
        SDL_Texture* half = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, hw, hh);
        if (!half) return nullptr;
        void *in = nullptr, *out = nullptr;
        int in_pitch = 0, out_pitch = 0;
        if (SDL_LockTexture(from, nullptr, &in, &in_pitch) != 0) {
            SDL_DestroyTexture(half);
            return nullptr;
        }
        if (SDL_LockTexture(half, nullptr, &out, &out_pitch) != 0) {
            SDL_UnlockTexture(from);
            SDL_DestroyTexture(half);
            return nullptr;
        }
        // in bands of rows over the processors: a whole picture is millions of pixels
        constexpr int32_t kBand = 64;
        const auto halve_band = [&](size_t band) {
            const int32_t y_end = std::min<int32_t>(hh, int32_t(band + 1) * kBand);
            for (int32_t y = int32_t(band) * kBand; y < y_end; ++y) {
                const auto* r0 = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(in) +
                                                                   size_t(std::min(2 * y, from_h - 1)) * in_pitch);
                const auto* r1 = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(in) +
                                                                   size_t(std::min(2 * y + 1, from_h - 1)) * in_pitch);
                auto* o = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + size_t(y) * out_pitch);
                for (int32_t x = 0; x < hw; ++x) {
                    const int32_t a = std::min(2 * x, from_w - 1), b = std::min(2 * x + 1, from_w - 1);
                    o[x] = average4(r0[a], r0[b], r1[a], r1[b]);
                }
            }
        };
        const size_t bands = size_t(hh + kBand - 1) / kBand;
        parallel_for(bands, bands > 1 ? worker_threads() : 1, halve_band);
        SDL_UnlockTexture(half);
        SDL_UnlockTexture(from);
        SDL_SetTextureScaleMode(half, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(half, picture_blend);
        return half;
    };
    return halve_into_level(own, picture, w, h, halvings, make_half);
}

// Pixels of a texture locked whole.
struct Locked {
    uint8_t* pixels = nullptr;
    int pitch = 0;
};

// Makes tile (i, j) of the extent into its atlas slot from the source's pixels,
// every pixel from the exact mapping of the whole track: tiles made apart meet
// without a step.
void make_tile_cpu(const Locked& atlas, int32_t slot_x, int32_t slot_y, const Locked& source, const Channels& ch,
                   bool blend, int32_t source_w, int32_t source_h, int32_t extent_w, int32_t extent_h, int32_t i,
                   int32_t j) {
    constexpr int32_t S = kTrackTileSize;
    Tap cols[S], rows[S];
    taps_for(i * S, S, double(source_w) / extent_w, source_w, cols);
    taps_for(j * S, S, double(source_h) / extent_h, source_h, rows);
    // only the source rows this tile samples, each filtered across once, then the rows down
    const int32_t v0 = rows[0].first, v1 = rows[S - 1].second;
    thread_local std::vector<uint32_t> across;
    across.resize(size_t(v1 - v0 + 1) * S);
    for (int32_t v = v0; v <= v1; ++v) {
        const auto* row = reinterpret_cast<const uint32_t*>(source.pixels + size_t(v) * source.pitch);
        uint32_t* a = &across[size_t(v - v0) * S];
        for (int32_t x = 0; x < S; ++x) a[x] = lerp_pixel(row[cols[x].first], row[cols[x].second], cols[x].weight);
    }
    const bool plain = ch.r == 16 && ch.g == 8 && ch.b == 0 && !blend;
    uint8_t* out = atlas.pixels + size_t(slot_y) * atlas.pitch + size_t(slot_x) * 4;
    for (int32_t y = 0; y < S; ++y) {
        const uint32_t* top = &across[size_t(rows[y].first - v0) * S];
        const uint32_t* bottom = &across[size_t(rows[y].second - v0) * S];
        const uint32_t wy = rows[y].weight;
        auto* o = reinterpret_cast<uint32_t*>(out + size_t(y) * atlas.pitch);
        if (plain) {
            for (int32_t x = 0; x < S; ++x) o[x] = lerp_pixel(top[x], bottom[x], wy) | 0xFF000000u;
            continue;
        }
        for (int32_t x = 0; x < S; ++x) {
            const uint32_t p = lerp_pixel(top[x], bottom[x], wy);
            uint32_t r = (p >> ch.r) & 0xFF, g = (p >> ch.g) & 0xFF, b = (p >> ch.b) & 0xFF;
            // a transparent picture lies over black, as the view beneath it is
            if (blend && ch.alpha) {
                const uint32_t a = (p >> ch.a) & 0xFF;
                r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            }
            o[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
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
    SDL_BlendMode picture_blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(picture, &picture_blend);
    SDL_ScaleMode picture_scale = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(picture, &picture_scale);
    TargetSwitch target(renderer);
    const auto make_half = [&](SDL_Texture* from, int32_t, int32_t, int32_t hw, int32_t hh) -> SDL_Texture* {
        SDL_Texture* half = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, hw, hh);
        if (!half) return nullptr;
        if (SDL_SetRenderTarget(renderer, half) != 0) {
            SDL_DestroyTexture(half);
            return nullptr;
        }
        SDL_SetTextureBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(from, SDL_ScaleModeLinear);
        SDL_RenderCopy(renderer, from, nullptr, nullptr);
        SDL_SetTextureScaleMode(half, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(half, picture_blend);
        return half;
    };
    const bool ok = halve_into_level(own, picture, w, h, halvings, make_half);
    SDL_SetTextureBlendMode(picture, picture_blend);
    SDL_SetTextureScaleMode(picture, picture_scale);
    return ok;
}

struct Span {
    int32_t start = 0, end = 0;  // output pixels, end exclusive
};

Span output_span(int32_t logical_start, int32_t logical_len, float scale) {
    return Span{static_cast<int32_t>(std::lround(logical_start * double(scale))),
                static_cast<int32_t>(std::lround((logical_start + logical_len) * double(scale)))};
}

size_t slot_index(const ViewTiles& t, int32_t i, int32_t j) {
    return size_t(j % t.slots_y) * t.slots_x + size_t(i % t.slots_x);
}

// The missing tiles of i0 .. i1 x j0 .. j1 made on the CPU. A screenful of
// them (a new track, zoom or view) is spread over the processors, so the
// first frame after it does not wait for each in turn; the row or two that
// scroll in are made here and now.
bool make_tiles_cpu(SDL_Renderer* renderer, ViewTiles& t, SDL_Texture* source, int32_t source_w, int32_t source_h,
                    int32_t extent_w, int32_t extent_h, int32_t i0, int32_t i1, int32_t j0, int32_t j1) {
    Channels ch;
    if (!cpu_readable(renderer, source, ch)) return false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(source, &blend);
    const int32_t S = kTrackTileSize;
    std::vector<std::pair<int32_t, int32_t>> missing;
    for (int32_t j = j0; j <= j1; ++j)
        for (int32_t i = i0; i <= i1; ++i)
            if (t.slot_key[slot_index(t, i, j)] != tile_key(i, j)) missing.emplace_back(i, j);
    if (missing.empty()) return true;
    Locked in, out;
    void* pixels = nullptr;
    if (SDL_LockTexture(source, nullptr, &pixels, &in.pitch) != 0) return false;
    in.pixels = static_cast<uint8_t*>(pixels);
    if (SDL_LockTexture(t.atlas, nullptr, &pixels, &out.pitch) != 0) {
        SDL_UnlockTexture(source);
        return false;
    }
    out.pixels = static_cast<uint8_t*>(pixels);
    constexpr size_t kTilesWorthThreads = 32;
    parallel_for(missing.size(), missing.size() >= kTilesWorthThreads ? worker_threads() : 1, [&](size_t k) {
        const auto [i, j] = missing[k];
        const size_t slot = slot_index(t, i, j);
        make_tile_cpu(out, int32_t(slot % t.slots_x) * S, int32_t(slot / t.slots_x) * S, in, ch,
                      blend != SDL_BLENDMODE_NONE, source_w, source_h, extent_w, extent_h, i, j);
    });
    SDL_UnlockTexture(t.atlas);
    SDL_UnlockTexture(source);
    for (const auto& [i, j] : missing) t.slot_key[slot_index(t, i, j)] = tile_key(i, j);
    return true;
}

// The missing tiles of i0 .. i1 x j0 .. j1 drawn by the renderer into the
// atlas, a linear copy of the source each, all under one change of target.
bool make_tiles_gpu(SDL_Renderer* renderer, ViewTiles& t, SDL_Texture* source, int32_t source_w, int32_t source_h,
                    int32_t extent_w, int32_t extent_h, int32_t i0, int32_t i1, int32_t j0, int32_t j1, bool software) {
    const int32_t S = kTrackTileSize;
    SDL_BlendMode source_blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(source, &source_blend);
    SDL_ScaleMode source_scale = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(source, &source_scale);
    SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    TargetSwitch target(renderer);
    if (SDL_SetRenderTarget(renderer, t.atlas) != 0) return false;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const double per_x = double(source_w) / extent_w, per_y = double(source_h) / extent_h;
    for (int32_t j = j0; j <= j1; ++j) {
        for (int32_t i = i0; i <= i1; ++i) {
            const size_t slot = slot_index(t, i, j);
            if (t.slot_key[slot] == tile_key(i, j)) continue;
            const int32_t slot_x = int32_t(slot % t.slots_x) * S, slot_y = int32_t(slot / t.slots_x) * S;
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
    return true;
}

// The tiles copied one to one: whole output pixels, nudged a quarter pixel so
// that rounding and sampling both land inside the intended pixel.
void copy_tiles(SDL_Renderer* renderer, const ViewTiles& t, Span on_x, Span on_y, int32_t ox, int32_t oy, int32_t i0,
                int32_t i1, int32_t j0, int32_t j1, float sx, float sy) {
    const int32_t S = kTrackTileSize;
    for (int32_t j = j0; j <= j1; ++j) {
        const int32_t y_start = std::max(on_y.start, oy + j * S), y_end = std::min(on_y.end, oy + (j + 1) * S);
        for (int32_t i = i0; i <= i1; ++i) {
            const int32_t x_start = std::max(on_x.start, ox + i * S), x_end = std::min(on_x.end, ox + (i + 1) * S);
            const size_t slot = slot_index(t, i, j);
            const SDL_Rect src{int32_t(slot % t.slots_x) * S + (x_start - ox - i * S),
                               int32_t(slot / t.slots_x) * S + (y_start - oy - j * S), x_end - x_start,
                               y_end - y_start};
            const SDL_FRect dst{(static_cast<float>(x_start) + 0.25f) / sx, (static_cast<float>(y_start) + 0.25f) / sy,
                                (static_cast<float>(src.w) + 0.1f) / sx, (static_cast<float>(src.h) + 0.1f) / sy};
            SDL_RenderCopyF(renderer, t.atlas, &src, &dst);
        }
    }
}

// On the software renderer drawing into its window, the tiles go straight
// into the window's pixels, one memcpy a row and tile, in bands of rows: on
// two threads for a view of a few megapixels or more (from 2560 x 1600 up),
// where they reach the display's frame rate at 3840 x 2160 for about the CPU
// time the renderer's blits took, on the drawing thread below. Through the
// renderer every tile is a blit of its own, with its clipping and blit
// set-up: for a 960 x 1080 split view, some 80 of them, the largest part of
// the frame. The pixels land where the renderer's copies put them: its
// viewport's corner in output pixels plus the same whole output pixels,
// clipped to the viewport. False, with nothing drawn, where the renderer is
// to copy them.
bool copy_tiles_to_window(SDL_Renderer* renderer, const ViewTiles& t, Span on_x, Span on_y, int32_t ox, int32_t oy,
                          int32_t i0, int32_t i1) {
    Uint32 format = 0;
    if (SDL_QueryTexture(t.atlas, &format, nullptr, nullptr, nullptr) != 0) return false;
    WindowPixels screen;
    if (!window_pixels(renderer, screen) || screen.format != format) return false;
    const SDL_Rect& vp = screen.viewport;
    const int32_t left = vp.x, top = vp.y;
    const int32_t right = std::min<int32_t>(screen.w, vp.x + vp.w), bottom = std::min<int32_t>(screen.h, vp.y + vp.h);
    const int32_t x_from = std::max(left + on_x.start, std::max(left, 0)), x_to = std::min(left + on_x.end, right);
    const int32_t y_from = std::max(top + on_y.start, std::max(top, 0)), y_to = std::min(top + on_y.end, bottom);
    if (x_from >= x_to || y_from >= y_to) return true;
    // From a few megapixels on (2560 x 1600 up) two threads share the rows.
    constexpr int64_t kPixelsWorthThreads = 2'000'000;
    const bool big = int64_t(x_to - x_from) * (y_to - y_from) >= kPixelsWorthThreads;
    void* atlas_pixels = nullptr;
    int atlas_pitch = 0;
    if (SDL_LockTexture(t.atlas, nullptr, &atlas_pixels, &atlas_pitch) != 0) return false;
    const int32_t S = kTrackTileSize;
    const auto copy_rows = [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t vy = y - top;  // relative to the viewport, as on_y
            const int32_t j = (vy - oy) / S;
            const int32_t slot_row = int32_t(size_t(j % t.slots_y)) * S + (vy - oy - j * S);
            const auto* from = static_cast<const uint8_t*>(atlas_pixels) + size_t(slot_row) * atlas_pitch;
            auto* to = screen.pixels + size_t(y) * size_t(screen.pitch);
            for (int32_t i = i0; i <= i1; ++i) {
                const int32_t a = std::max(x_from, left + ox + i * S), b = std::min(x_to, left + ox + (i + 1) * S);
                if (a >= b) continue;
                const int32_t slot_x = int32_t(size_t(i % t.slots_x)) * S + (a - left - ox - i * S);
                std::memcpy(to + size_t(a) * 4, from + size_t(slot_x) * 4, size_t(b - a) * 4);
            }
        }
    };
    constexpr int32_t kBand = 64;
    const int32_t bands = (y_to - y_from + kBand - 1) / kBand;
    parallel_for(size_t(bands), big ? worker_threads(2) : 1, [&](size_t band) {
        const int32_t y0 = y_from + int32_t(band) * kBand;
        copy_rows(y0, std::min(y_to, y0 + kBand));
    });
    SDL_UnlockTexture(t.atlas);
    return true;
}

}  // namespace

int32_t tile_levels_held() {
    return g_levels_held;
}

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

bool draw_track_tiles(SDL_Renderer* renderer, const PlayerView& own, const PlayerView& other, SDL_Texture* picture,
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
    // Into the window the view is painted whole, black where the track does
    // not reach, and the frame is not cleared beneath it.
    WindowPixels window;
    if (window_pixels(renderer, window)) {
        const SDL_Rect& wv = window.viewport;
        const SDL_Rect view{wv.x + view_x.start, wv.y + view_y.start, view_x.end - view_x.start,
                            view_y.end - view_y.start};
        SDL_Rect view_cut{};
        if (SDL_IntersectRect(&view, &wv, &view_cut))
            fill_black_around(
                window, view_cut,
                SDL_Rect{wv.x + on_x.start, wv.y + on_y.start, on_x.end - on_x.start, on_y.end - on_y.start});
    }
    if (on_x.start >= on_x.end || on_y.start >= on_y.end) return true;

    // The software renderer cuts a copy's rectangle to whole pixels, which
    // shifts a magnified tile's contents by up to a pixel against its
    // neighbours; there the tiles are made on the CPU, from the picture's
    // pixels read in place, whenever the picture allows it.
    const bool software = software_renderer(renderer);
    Channels picture_channels;
    const bool cpu = software && cpu_readable(renderer, picture, picture_channels);
    const int atlas_access = cpu ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET;
    int current_access = -1;
    if (t.atlas) SDL_QueryTexture(t.atlas, nullptr, &current_access, nullptr, nullptr);

    const int32_t S = kTrackTileSize;
    const int32_t slots_x = (view_x.end - view_x.start + S - 1) / S + 1;
    const int32_t slots_y = (view_y.end - view_y.start + S - 1) / S + 1;
    if (!t.atlas || t.slots_x != slots_x || t.slots_y != slots_y || current_access != atlas_access) {
        if (t.atlas) SDL_DestroyTexture(t.atlas);
        // Tiles made on the CPU hold 0xFFRRGGBB words, which read the same as
        // XRGB; in the window's own XRGB the copy to the screen is a memcpy
        // rather than a pass that masks off every pixel's alpha.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (cpu) {
            SDL_Window* window = SDL_RenderGetWindow(renderer);
            if (window && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888) format = SDL_PIXELFORMAT_RGB888;
        }
        t.atlas = SDL_CreateTexture(renderer, format, atlas_access, slots_x * S, slots_y * S);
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
    auto slot_of = [&](int32_t i, int32_t j) { return slot_index(t, i, j); };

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
                       (cpu ? build_level_cpu(renderer, t, picture, picture_w, picture_h, halvings)
                            : build_level(renderer, t, picture, picture_w, picture_h, halvings))) {
                source = t.level;
                source_w = t.level_w;
                source_h = t.level_h;
            }
        } else {
            destroy_level(t);
        }
        const bool made =
            cpu ? make_tiles_cpu(renderer, t, source, source_w, source_h, extent_w, extent_h, i0, i1, j0, j1)
                : make_tiles_gpu(renderer, t, source, source_w, source_h, extent_w, extent_h, i0, i1, j0, j1, software);
        if (!made) return false;
    }

    if (!cpu || !copy_tiles_to_window(renderer, t, on_x, on_y, ox, oy, i0, i1))
        copy_tiles(renderer, t, on_x, on_y, ox, oy, i0, i1, j0, j1, sx, sy);
    return true;
}
