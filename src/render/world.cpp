/*
 * Turns the track's grid of cells into one raster texture and draws from it what each player sees.
 * The raster is built ahead at world_scale pixels per cell; draw_player_view then places it for
 * one view and lays over it, in order, the skid marks, the other car, the ghost and the own car.
 * Skid marks take two steps: record_trail stores samples in track cells with their time, and
 * draw_skid_marks turns them into faded quads on each frame, so zoom and age are applied only when
 * drawing. Drawing works through renderer state such as the clip rectangle and blend mode, so the
 * order of calls matters.
 */
#include "render/world.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "render/render_settings.h"
#include "render/text.h"
#include "render/track_tiles.h"
#include "render/view.h"
#include "render/window_pixels.h"
#include "sim/car.h"
#include "track/track.h"

// An unlisted character gives opaque magenta instead of failing, which lets build_raster_texture
// fill a palette for all 256 values from here.
SDL_Color raster_cell_color(uint8_t cell) {
    switch (cell) {
        case 'g':
            return {30, 100, 40, 255};
        case '.':
        case '*':
            return {60, 60, 64, 255};
        case '!':
            return {240, 240, 240, 255};
        case 'r':
            return {200, 40, 40, 255};
        case 'w':
            return {230, 230, 230, 255};
        case 'b':
            return {170, 170, 210, 255};
        default:
            return {255, 0, 255, 255};
    }
}

// The caller owns the texture returned. Colours come from a palette looked up once per cell and
// row; the goal squares are then painted over each strip before it is uploaded.
SDL_Texture* build_raster_texture(SDL_Renderer* renderer, const Track& track, int* out_w, int* out_h) {
    const int s = std::max<int32_t>(1, world_scale);
    const int w = track.width * s, h = track.height * s;
    if (out_w) *out_w = w;
    if (out_h) *out_h = h;
    // Comes before the texture is created, so it takes effect even when creation fails and null is
    // returned.
    invalidate_track_tiles();
    // On the software renderer the view's tiles are made on the CPU from a
    // texture they can read in place, which a streaming one is.
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
        SDL_Log("CreateTexture %dx%d failed: %s", w, h, SDL_GetError());
        return nullptr;
    }
    const auto cell_at = [&](int c, int r) { return track.cells[size_t(r) * track.width + c]; };
    const auto argb = [](SDL_Color c) { return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    uint32_t palette[256];
    for (int ch = 0; ch < 256; ++ch) palette[ch] = argb(raster_cell_color(static_cast<uint8_t>(ch)));
    const uint32_t dark = argb(SDL_Color{20, 20, 20, 255});
    // Side of a chequer square in pixels. At s = 16 it is 5, with squares starting at 0, 5, 10 and
    // 15, so the last one reaches 4 pixels past the cell. Up to s = 5 the squares are single
    // pixels.
    const int q = s > 5 ? s / 3 : 1;
    // The goal corners may come in either order and may lie off the track: they are sorted, then
    // clamped. A goal wholly outside leaves c0 > c1 or r0 > r1, and the loops below do nothing.
    const int c0 = std::max(0, std::min(track.goal_min_col, track.goal_max_col)),
              c1 = std::min(track.width - 1, std::max(track.goal_min_col, track.goal_max_col));
    const int r0 = std::max(0, std::min(track.goal_min_row, track.goal_max_row)),
              r1 = std::min(track.height - 1, std::max(track.goal_min_row, track.goal_max_row));

    // The pixels are made a strip of rows at a time and uploaded into the
    // texture, so that even a huge track needs little more than the texture.
    const int strip_rows = std::max(1, std::min(h, (1 << 20) / std::max(1, w)));
    // At most 2^20 pixels unless a single row is wider than that: a width of 4096 gives strips of
    // 256 rows, 4 MiB. The buffer is refilled for each strip.
    std::vector<uint32_t> strip(size_t(w) * strip_rows);
    for (int y0 = 0; y0 < h; y0 += strip_rows) {
        const int rows = std::min(strip_rows, h - y0);
        for (int y = y0; y < y0 + rows; ++y) {
            uint32_t* line = &strip[size_t(y - y0) * w];
            const int r = y / s;
            for (int c = 0; c < track.width; ++c) std::fill_n(line + size_t(c) * s, s, palette[cell_at(c, r)]);
        }
        // goal squares, including those reaching into this strip from the row above
        for (int r = r0; r <= r1; ++r) {
            // Skips cell rows that cannot touch this strip. The extra q allows for the last
            // squares, which can run past the cell's lower edge.
            if (r * s >= y0 + rows || r * s + s + q <= y0) continue;
            for (int c = c0; c <= c1; ++c) {
                if (cell_at(c, r) != '!') continue;
                for (int sy = 0; sy < s; sy += q)
                    for (int sx = 0; sx < s; sx += q) {
                        // Squares with an even sum are dark, starting at the cell's top left
                        // corner; the others keep the colour already filled in for '!'.
                        if ((sx / q + sy / q) % 2 != 0) continue;
                        // Cut to the strip and to the texture. A square that crosses a strip's
                        // edge is painted in two parts, one by each strip, which is why the start
                        // is always worked out from the cell and not from the strip.
                        const int ya = std::max(y0, r * s + sy), yb = std::min({y0 + rows, r * s + sy + q, h});
                        const int xa = c * s + sx, xb = std::min(w, c * s + sx + q);
                        for (int y = ya; y < yb; ++y)
                            std::fill(&strip[size_t(y - y0) * w + xa], &strip[size_t(y - y0) * w + xb], dark);
                    }
            }
        }
        const SDL_Rect rect{0, y0, w, rows};
        SDL_UpdateTexture(texture, &rect, strip.data(), w * 4);
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// Each failure halves the shared world_scale, so 12 goes on to 6, 3 and 1 and the loop must end.
// The sizes written out belong to the last attempt; read world_scale again after this call.
SDL_Texture* build_raster_texture_retrying(SDL_Renderer* renderer, const Track& track, int* out_w, int* out_h) {
    world_scale = std::max<int32_t>(1, world_scale);
    for (;;) {
        SDL_Texture* texture = build_raster_texture(renderer, track, out_w, out_h);
        if (texture || world_scale <= 1) return texture;
        world_scale /= 2;
    }
}

namespace {

constexpr uint32_t kTrailLifeMs = 4000;
constexpr size_t kTrailCap = 4096;
// In track cells. It has to stay below the 0.6 cells at which draw_skid_marks takes two
// neighbouring samples for separate drifts, or the marks would vanish.
constexpr double kSampleSpacing = 0.15;

// Samples are added at the back and dropped at the front, so the trail stays in order of time and
// a full one loses its oldest marks first.
void lay_sample(SkidTrail& trail, double x, double y, double heading, uint32_t now) {
    while (trail.samples.size() >= kTrailCap) trail.samples.pop_front();
    trail.samples.push_back(TrailSample{x, y, heading, now});
}

}  // namespace

// Meant to be called when the car is not drifting too: old samples are dropped before the drift
// check, and the end of a drift is noticed here. Marks are spaced by distance travelled, not by
// calls, so their density does not depend on how often this runs.
void record_trail(SkidTrail& t, const CarState& car, uint32_t now) {
    while (!t.samples.empty() && now - t.samples.front().time > kTrailLifeMs) t.samples.pop_front();
    if (!car.drifting) {
        t.was_drifting = false;
        return;
    }
    // The first sample lies right under the car. With last_x and last_y set to the same point, the
    // distance below is 0 and no second sample follows in this call.
    if (!t.was_drifting) {
        t.was_drifting = true;
        t.last_time = now;
        t.last_x = car.x;
        t.last_y = car.y;
        t.carried = 0;
        lay_sample(t, car.x, car.y, car.heading, now);
    }
    const double dx = car.x - t.last_x, dy = car.y - t.last_y;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 1e-9) {
        // `carried` is the distance covered since the last spaced sample. With 0.10 carried and a
        // move of 0.40, first is 0.05, samples fall at 0.05, 0.20 and 0.35, and 0.05 is carried
        // on.
        const double first = kSampleSpacing - t.carried;
        if (d < first) {
            t.carried += d;
        } else {
            double last_laid = first;
            for (int n = 0;; ++n) {
                const double at = first + n * kSampleSpacing;
                if (at > d) break;
                // Only the position is interpolated along the move; all samples laid in one call
                // share the car's present heading and time.
                lay_sample(t, t.last_x + dx * (at / d), t.last_y + dy * (at / d), car.heading, now);
                last_laid = at;
            }
            t.last_time = now;
            t.carried = d - last_laid;
        }
        t.last_x = car.x;
        t.last_y = car.y;
    } else if (now - t.last_time >= 30) {
        // a car drifting on the spot still darkens the ground
        lay_sample(t, car.x, car.y, car.heading, now);
        // Restarts the 30 ms wait, without which each call on the spot would add a sample. The
        // position and `carried` stay, as no distance was covered.
        t.last_time = now;
    }
}

// Falls in a straight line in whole numbers: 2000 ms gives 230 - 115 = 115, and 3999 ms still
// gives 1. The early return keeps the subtraction from going below zero.
uint8_t skid_alpha(uint32_t age_ms) {
    if (age_ms >= kTrailLifeMs) return 0;
    return static_cast<uint8_t>(230 - age_ms * 230 / kTrailLifeMs);
}

// Both ways of drawing share the geometry and differ only in where a finished quad goes: into the
// window at once, or into one batch sent at the end. Call it with no clip rectangle set:
// window_pixels refuses when one is, and the batched way ends by removing the clip instead of
// restoring it.
void draw_skid_marks(SDL_Renderer* renderer, const SkidTrail& trail, double origin_x, double origin_y, double k,
                     const ViewRect& clip, uint32_t now) {
    const auto& samples = trail.samples;
    if (samples.empty()) return;
    SDL_Rect clip_rect{clip.x, clip.y, clip.w, clip.h};
    // On the software renderer's window the quads are blended straight into
    // its pixels as the renderer would blend them; through it, every one of
    // the thousands of tiny triangles of a long drift paid for a temporary
    // surface and a blit of its own, half the cost of a frame.
    WindowPixels window;
    // Has to come before SDL_RenderSetClipRect below, since an enabled clip rectangle makes
    // window_pixels return false.
    const bool straight = window_pixels(renderer, window);
    const SDL_Rect window_rect = straight ? window_clip(window, clip_rect) : SDL_Rect{};
    if (!straight) {
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_RenderSetClipRect(renderer, &clip_rect);
    }

    const double z = zoom_factor();
    // `o` is the sideways distance from the car's centre line to each mark and `h` half a mark's
    // width, in screen pixels. At zoom 1 they are 5.346 and 1.32; the floor of 0.5 keeps a mark
    // about a pixel wide when zoomed far out.
    const double o = 1.2 * z * 4.455;
    const double h = std::max(0.5, 1.2 * z * 2.2 * 0.5);
    // Reused between calls so a full trail costs no allocation per frame.
    static thread_local std::vector<SDL_Vertex> vertices;
    static thread_local std::vector<int> indices;
    static thread_local std::vector<SDL_FPoint> centres, sides;
    vertices.clear();
    indices.clear();
    if (!straight) {
        vertices.reserve(samples.size() * 2 * 4);
        indices.reserve(samples.size() * 2 * 6);
    }
    // each sample's screen point and sideways offset, shared by both passes
    centres.resize(samples.size());
    sides.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const TrailSample& t = samples[i];
        centres[i] = SDL_FPoint{float(origin_x + k * t.x), float(origin_y + k * t.y)};
        // The heading's direction (cos, sin) turned a quarter and stretched to length o. The two
        // passes add or subtract it to get the left and right marks.
        sides[i] = SDL_FPoint{float(o * -std::sin(t.heading)), float(o * std::cos(t.heading))};
    }
    // quads wholly outside the clip rectangle, or fully faded, draw nothing
    const double margin = o + h + 1;
    // The test below looks at centre points only, so the bounds are widened by the furthest a quad
    // can reach from them, o + h, and a pixel to spare.
    const double left = clip.x - margin, right = clip.x + clip.w + margin;
    const double top = clip.y - margin, bottom = clip.y + clip.h + margin;
    constexpr uint8_t kShade = 25;
    for (int side = -1; side <= 1; side += 2) {
        for (size_t i = 1; i < samples.size(); ++i) {
            const TrailSample& a = samples[i - 1];
            const TrailSample& b = samples[i];
            const double ddx = b.x - a.x, ddy = b.y - a.y;
            // 0.6 cells, squared. Nothing in the trail marks where a drift ends, so distance alone
            // separates two drifts; a new one that starts closer than this is joined to the last.
            if (ddx * ddx + ddy * ddy > 0.36) continue;  // a gap between two drifts
            const SDL_FPoint& ca = centres[i - 1];
            const SDL_FPoint& cb = centres[i];
            if (std::max(ca.x, cb.x) < left || std::min(ca.x, cb.x) > right || std::max(ca.y, cb.y) < top ||
                std::min(ca.y, cb.y) > bottom)
                continue;
            // `now` must come from the clock that stamped the samples. The subtraction is
            // unsigned, so a sample stamped later than `now` wraps to a huge age and counts as
            // faded.
            const uint8_t alpha_a = skid_alpha(now - a.time), alpha_b = skid_alpha(now - b.time);
            // A stretch with just one faded end is still drawn, running out to nothing along its
            // length.
            if (alpha_a == 0 && alpha_b == 0) continue;
            const float fs = static_cast<float>(side);
            const double px = ca.x + fs * sides[i - 1].x, py = ca.y + fs * sides[i - 1].y;
            const double qx = cb.x + fs * sides[i].x, qy = cb.y + fs * sides[i].y;
            const double len = std::hypot(qx - px, qy - py);
            // A stretch without length has no direction, and the division below would be by zero.
            // A car turning on the spot still gets past this, since its side offsets move with the
            // heading.
            if (len < 1e-6) continue;
            // The stretch's unit direction turned a quarter and scaled to h: a stretch running
            // right gives (0, h).
            const double nx = -(qy - py) / len * h, ny = (qx - px) / len * h;
            auto vertex = [](double x, double y, uint8_t alpha) {
                return SDL_Vertex{SDL_FPoint{float(x), float(y)}, SDL_Color{kShade, kShade, kShade, alpha},
                                  SDL_FPoint{0, 0}};
            };
            // The corners go round the quad, so triangles 0-1-2 and 0-2-3 meet along one diagonal.
            // In crossed order they would overlap and the shared part would be darkened twice.
            const SDL_Vertex quad[4] = {vertex(px + nx, py + ny, alpha_a), vertex(px - nx, py - ny, alpha_a),
                                        vertex(qx - nx, qy - ny, alpha_b), vertex(qx + nx, qy + ny, alpha_b)};
            if (straight) {
                // corners at whole output pixels, cut as the renderer cuts them
                BlendCorner c[4];
                for (int n = 0; n < 4; ++n)
                    c[n] =
                        BlendCorner{(static_cast<int32_t>(quad[n].position.x * window.scale_x) + window.viewport.x) * 2,
                                    (static_cast<int32_t>(quad[n].position.y * window.scale_y) + window.viewport.y) * 2,
                                    quad[n].color.a};
                // Both triangles have the edge c[0] to c[2]. The top-left rule in blend_triangle
                // gives a pixel centred on it to one side only, so no darker line shows along the
                // diagonal.
                blend_triangle(window, window_rect, c[0], c[1], c[2], kShade, kShade, kShade);
                blend_triangle(window, window_rect, c[0], c[2], c[3], kShade, kShade, kShade);
                continue;
            }
            const int base = static_cast<int>(vertices.size());
            vertices.insert(vertices.end(), quad, quad + 4);
            for (int idx : {0, 1, 2, 0, 2, 3}) indices.push_back(base + idx);
        }
    }
    // Nothing was batched here and no clip rectangle was set, so there is nothing to send or undo.
    if (straight) return;
    if (!indices.empty())
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
    SDL_RenderSetClipRect(renderer, nullptr);
}

// The height follows from the width after rounding, so the art keeps its shape at the size really
// drawn. At zoom 1 the width is 13.2, rounded to 13, and a 20 x 40 sprite becomes 13 x 26. Without
// a sprite width, 22 units give 26 as well.
SDL_FPoint car_sprite_size(int sprite_w, int sprite_h) {
    const float g = static_cast<float>(1.2 * zoom_factor());
    float w = std::round(11.0f * g);
    if (w <= 1) w = 1;
    float h;
    if (sprite_w > 0) {
        h = std::round(static_cast<float>(sprite_h) * w / static_cast<float>(sprite_w));
    } else {
        h = std::round(22.0f * g);
        if (h <= 1) h = 1;
    }
    return SDL_FPoint{w, h};
}

void draw_car(SDL_Renderer* renderer, SDL_Texture* sprite, uint32_t body_color, uint32_t trim_color, uint8_t alpha,
              float x, float y, double heading) {
    const double g = 1.2 * zoom_factor();
    if (sprite) {
        int sw = 0, sh = 0;
        SDL_QueryTexture(sprite, nullptr, nullptr, &sw, &sh);
        const SDL_FPoint size = car_sprite_size(sw, sh);
        const SDL_FRect car{x - size.x / 2, y - size.y / 2, size.x, size.y};
        // The offset is in screen pixels and each rectangle turns about its own centre, so the
        // shadow falls to the lower right whatever the heading.
        const SDL_FRect shadow{car.x + 1, car.y + 2, car.w, car.h};
        // the art's nose points up, heading 0 points right
        const double degrees = heading * 180.0 / M_PI + 90.0;
        // A colour mod of 0 turns the art black while keeping its outline. The mods stay on the
        // texture, so they have to be set back before the car itself is copied.
        SDL_SetTextureColorMod(sprite, 0, 0, 0);
        // The shadow has 110/255 of the car's alpha, rounded to nearest: 255 gives 110, 128 gives
        // 55. It therefore fades along with the car.
        SDL_SetTextureAlphaMod(sprite, static_cast<Uint8>((alpha * 110 + 127) / 255));
        SDL_RenderCopyExF(renderer, sprite, nullptr, &shadow, degrees, nullptr, SDL_FLIP_NONE);
        SDL_SetTextureColorMod(sprite, 255, 255, 255);
        SDL_SetTextureAlphaMod(sprite, alpha);
        SDL_RenderCopyExF(renderer, sprite, nullptr, &car, degrees, nullptr, SDL_FLIP_NONE);
        SDL_SetTextureAlphaMod(sprite, 255);
        return;
    }
    // Half the length and half the width, so the drawn body is 22 by 11 units, the same as
    // car_sprite_size uses.
    const double L = 11 * g, W = 5.5 * g;
    const double fx = std::cos(heading), fy = std::sin(heading);
    // The forward direction turned a quarter. With y growing downwards, heading 0 gives (0, -1),
    // the car's left side.
    const double px = std::sin(heading), py = -std::cos(heading);
    auto faded = [alpha](SDL_Color c) {
        c.a = static_cast<Uint8>((c.a * alpha + 127) / 255);
        return c;
    };
    SDL_Color body = faded(unpack_rgba(body_color));
    SDL_Color trim = faded(unpack_rgba(trim_color));
    // Copied from the body after fading, and only its colour is halved, so the cabin is as
    // transparent as the rest.
    SDL_Color cabin = body;
    cabin.r /= 2;
    cabin.g /= 2;
    cabin.b /= 2;
    // Room for exactly three quads of 4 corners and 6 indices. Another quad needs both arrays and
    // the counts passed to SDL_RenderGeometry raised.
    SDL_Vertex v[12];
    int idx[18];
    int n = 0;
    // front/back distance along f, half widths at the front and back along p
    auto quad = [&](double front, double back, double half_front, double half_back, SDL_Color c) {
        const int base = n;
        auto put = [&](double along, double side) {
            v[n++] = SDL_Vertex{SDL_FPoint{float(x + along * fx + side * px), float(y + along * fy + side * py)}, c,
                                SDL_FPoint{0, 0}};
        };
        put(front, half_front);
        put(front, -half_front);
        put(back, -half_back);
        put(back, half_back);
        // Each earlier quad took 4 corners and 6 indices, so the third, with base 8, writes its
        // indices from 12.
        const int q = base / 4 * 6;
        const int rel[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) idx[q + i] = base + rel[i];
    };
    // Later quads cover earlier ones: the body first, then the trim narrowing towards the nose,
    // then the cabin.
    quad(L, -L, W, W, body);
    quad(L, 0.2 * L, 0.6 * W, W, trim);
    quad(0.1 * L, -0.4 * L, 0.55 * W, 0.55 * W, cabin);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, v, 12, idx, 18);
}

// Expects no clip rectangle on entry and leaves none. `own` decides the viewport and placement;
// `other` adds only its trail and its car, placed by the same origin and zoom.
void draw_player_view(SDL_Renderer* renderer, SDL_Texture* shown, int shown_w, int shown_h, const Track& track,
                      const PlayerView& own, const CarPose& own_pose, uint8_t own_alpha, const PlayerView& other,
                      const CarPose& other_pose, uint8_t other_alpha, const CarPose* ghost_pose, bool show_other) {
    const ViewRect& vp = own.viewport;
    const ViewPlacement place = place_view(own, own_pose, track, shown_w, shown_h);
    const SDL_Rect vp_rect{vp.x, vp.y, vp.w, vp.h};
    // The view paints every pixel of its own, black where there is no track:
    // on the software renderer's window the frame is not cleared beneath it.
    const auto black = [&] {
        // Without blending the black replaces whatever lies there, including what remains of an
        // earlier frame.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(renderer, &vp_rect);
    };
    if (place.letterboxed || !shown) black();
    if (shown && !draw_track_tiles(renderer, own, other, shown, shown_w, shown_h, track, place)) {
        // The letterboxed case was already blackened above, before the tiles were tried, so this
        // paints black only where that step was skipped.
        if (!place.letterboxed) black();
        const SDL_Rect src{place.src.x, place.src.y, place.src.w, place.src.h};
        const SDL_Rect dst{place.dst.x, place.dst.y, place.dst.w, place.dst.h};
        SDL_RenderCopy(renderer, shown, &src, &dst);
    }
    const uint32_t now = now_ticks();
    const double k = pixels_per_cell();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Governs the other player's trail and car alike, so that neither appears without the other.
    const bool other_visible = other.viewport.w > 0 || show_other;
    draw_skid_marks(renderer, own.trail, place.origin_x, place.origin_y, k, vp, now);
    if (other_visible) draw_skid_marks(renderer, other.trail, place.origin_x, place.origin_y, k, vp, now);

    // Set only after the trails, because draw_skid_marks needs the clip off on entry and may clear
    // it. From here it keeps cars near the edge from reaching into a neighbouring view.
    SDL_RenderSetClipRect(renderer, &vp_rect);
    auto screen = [&](const CarPose& p, float& sx, float& sy) {
        sx = static_cast<float>(place.origin_x + k * p.x);
        sy = static_cast<float>(place.origin_y + k * p.y);
    };
    float sx, sy;
    if (other_visible) {
        screen(other_pose, sx, sy);
        draw_car(renderer, other.sprite, other.body_color, other.trim_color, other_alpha, sx, sy, other_pose.heading);
    }
    if (ghost_pose) {
        // The separate ghost art is used only when the option is on and the texture exists;
        // otherwise the ghost is the own car's sprite, told apart by its alpha of 128.
        SDL_Texture* ghost = alt_ghost_sprite && own.ghost_sprite ? own.ghost_sprite : own.sprite;
        screen(*ghost_pose, sx, sy);
        draw_car(renderer, ghost, own.body_color, own.trim_color, 128, sx, sy, ghost_pose->heading);
    }
    // Drawn last, so the player's own car is never hidden under the ghost or the other car.
    screen(own_pose, sx, sy);
    draw_car(renderer, own.sprite, own.body_color, own.trim_color, own_alpha, sx, sy, own_pose.heading);
    SDL_RenderSetClipRect(renderer, nullptr);
}

// Call it while the renderer still exists: SDL frees a renderer's textures along with it, and the
// handles here would then point at freed ones. Nulling them lets a repeated call pass over both
// sprites.
void destroy_view_textures(PlayerView& view) {
    if (view.sprite) SDL_DestroyTexture(view.sprite);
    if (view.ghost_sprite) SDL_DestroyTexture(view.ghost_sprite);
    view.sprite = nullptr;
    view.ghost_sprite = nullptr;
    destroy_view_tiles(view.tiles);
}
