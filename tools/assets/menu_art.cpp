// The menu's own pictures: the "DUSTLAP" title lettering, the mouse pointer
// and the "START RACING" button. Each is composed in a float canvas from
// anti-aliased masks (font glyphs and signed-distance shapes), with outlines,
// bevel light and soft shadows, and saved as a PNG with transparency.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_job.h"
#include "car_art.h"

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A coverage mask 0..1.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    Mask() = default;
    Mask(int w_, int h_) : w(w_), h(h_), v(size_t(w_) * h_, 0.0f) {}
    float at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * w + x]; }
    float& ref(int x, int y) { return v[size_t(y) * w + x]; }
};

// Premultiplied RGBA canvas.
struct Canvas {
    int w, h;
    std::vector<double> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0.0) {}
    void over(int x, int y, Rgb c, double a) {
        if (a <= 0 || x < 0 || y < 0 || x >= w || y >= h) return;
        a = std::min(a, 1.0);
        double* p = &px[(size_t(y) * w + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
};

// Separable box blur, run three times (close to a Gaussian).
Mask blur(const Mask& m, int radius) {
    Mask a = m, b(m.w, m.h);
    if (radius <= 0) return a;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < m.h; ++y) {
            double sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += a.at(x, y);
            for (int x = 0; x < m.w; ++x) {
                b.ref(x, y) = static_cast<float>(sum / (2 * radius + 1));
                sum += a.at(x + radius + 1, y) - a.at(x - radius, y);
            }
        }
        for (int x = 0; x < m.w; ++x) {
            double sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += b.at(x, y);
            for (int y = 0; y < m.h; ++y) {
                a.ref(x, y) = static_cast<float>(sum / (2 * radius + 1));
                sum += b.at(x, y + radius + 1) - b.at(x, y - radius);
            }
        }
    }
    return a;
}

// Grows a mask by r pixels with a round brush (anti-aliased edge kept).
Mask dilate(const Mask& m, int r) {
    Mask out(m.w, m.h);
    std::vector<std::pair<int, int>> offs;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r) offs.push_back({dx, dy});
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (auto [dx, dy] : offs) {
                best = std::max(best, m.at(x + dx, y + dy));
                if (best >= 1) break;
            }
            out.ref(x, y) = best;
        }
    return out;
}

Mask shifted(const Mask& m, int dx, int dy) {
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) out.ref(x, y) = m.at(x - dx, y - dy);
    return out;
}

// Text rendered by SDL_ttf as coverage, placed with its ink box centred in a
// w x h mask and slanted by `shear` (x moves right as y goes up).
Mask text_mask(const std::string& font_path, int size, const char* text, int w, int h, double shear, int spacing) {
    Mask m(w, h);
    TTF_Font* font = TTF_OpenFont(font_path.c_str(), size);
    if (!font) {
        std::fprintf(stderr, "menu art font %s: %s\n", font_path.c_str(), TTF_GetError());
        return m;
    }
    // Letters one by one, so the spacing between them can be opened up.
    std::vector<SDL_Surface*> glyphs;
    int total = 0, gh = 0;
    for (const char* c = text; *c; ++c) {
        char one[2] = {*c, 0};
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, one, SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) continue;
        glyphs.push_back(rgba);
        total += rgba->w + spacing;
        gh = std::max(gh, rgba->h);
    }
    total -= spacing;
    TTF_CloseFont(font);
    // Ink rows of the whole line, to centre the letters rather than the font box.
    int top = gh, bottom = -1;
    for (SDL_Surface* g : glyphs)
        for (int y = 0; y < g->h; ++y)
            for (int x = 0; x < g->w; ++x)
                if (static_cast<uint8_t*>(g->pixels)[size_t(y) * g->pitch + x * 4 + 3] > 8)
                    top = std::min(top, y), bottom = std::max(bottom, y);
    if (bottom < 0) return m;
    int ink_h = bottom - top + 1;
    int ox = (w - total) / 2, oy = (h - ink_h) / 2 - top;
    double mid = oy + top + ink_h / 2.0;
    int x0 = ox;
    for (SDL_Surface* g : glyphs) {
        for (int y = 0; y < g->h; ++y)
            for (int x = 0; x < g->w; ++x) {
                float a = static_cast<uint8_t*>(g->pixels)[size_t(y) * g->pitch + x * 4 + 3] / 255.0f;
                if (a <= 0) continue;
                double ty = oy + y;
                double tx = x0 + x + shear * (mid - ty);
                int ix = static_cast<int>(std::floor(tx));
                double fx = tx - ix;
                int iy = static_cast<int>(ty);
                if (iy < 0 || iy >= h) continue;
                if (ix >= 0 && ix < w) m.ref(ix, iy) = std::min(1.0f, m.at(ix, iy) + a * float(1 - fx));
                if (ix + 1 >= 0 && ix + 1 < w) m.ref(ix + 1, iy) = std::min(1.0f, m.at(ix + 1, iy) + a * float(fx));
            }
        x0 += g->w + spacing;
        SDL_FreeSurface(g);
    }
    return m;
}

bool save_canvas(const std::string& path, const Canvas& c) {
    std::vector<uint8_t> rgba(size_t(c.w) * c.h * 4);
    for (size_t i = 0; i < size_t(c.w) * c.h; ++i) {
        double a = c.px[i * 4 + 3];
        for (int k = 0; k < 3; ++k)
            rgba[i * 4 + k] = a > 0 ? static_cast<uint8_t>(std::clamp(c.px[i * 4 + k] / a, 0.0, 255.0) + 0.5) : 0;
        rgba[i * 4 + 3] = static_cast<uint8_t>(std::clamp(a, 0.0, 1.0) * 255 + 0.5);
    }
    return car_art::save_png(path, rgba, c.w, c.h);
}

// Light falling from the upper left on the mask's blurred height field:
// positive on edges facing the light, negative on those turned away.
Mask bevel_light(const Mask& m, int radius) {
    Mask hgt = blur(m, radius), out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            double gx = hgt.at(x + 1, y) - hgt.at(x - 1, y), gy = hgt.at(x, y + 1) - hgt.at(x, y - 1);
            out.ref(x, y) = static_cast<float>(std::clamp((gx * 0.6 + gy * 0.8) * radius * 1.6, -1.0, 1.0));
        }
    return out;
}

// The title: heavy slanted capitals, a metallic gold face with a bright
// horizon, a bevelled rim, a dark navy outline and a soft drop shadow.
bool make_header(const AssetContext& ctx) {
    const int W = 1640, H = 440;
    const std::string font = ctx.game_dir + "/art/fonts/Montserrat-Black.otf";
    Mask face = text_mask(font, 330, "DUSTLAP", W, H, 0.2, 14);
    Mask outline = dilate(face, 11);
    Mask shadow = blur(shifted(dilate(face, 13), 10, 16), 9);
    Mask light = bevel_light(face, 6);
    Mask inner = blur(face, 3);

    // Rows of the face's ink, for the metal gradient.
    int top = H, bottom = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (face.at(x, y) > 0.5f) top = std::min(top, y), bottom = std::max(bottom, y);
    const double span = std::max(1, bottom - top);

    const Rgb navy{14, 20, 52}, navy_rim{60, 82, 150};
    const Rgb sky{255, 250, 225}, gold_hi{255, 222, 120}, gold{246, 180, 44}, amber{220, 120, 24}, low{255, 196, 84};
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            c.over(x, y, Rgb{0, 0, 0}, shadow.at(x, y) * 0.55);
            float o = outline.at(x, y);
            if (o > 0) {
                // The outline itself catches a little light along its top.
                double t = std::clamp((y - (top - 11)) / (span + 22), 0.0, 1.0);
                c.over(x, y, mix(navy_rim, navy, std::sqrt(t)), o);
            }
            float f = face.at(x, y);
            if (f <= 0) continue;
            double t = (y - top) / span;
            Rgb col;
            // Chrome-like: pale sky at the top, a sharp horizon into deep
            // amber at 52 %, then warming back up towards the bottom.
            if (t < 0.5)
                col = mix(sky, gold_hi, std::pow(t / 0.5, 1.4));
            else if (t < 0.54)
                col = mix(gold_hi, amber, (t - 0.5) / 0.04);
            else
                col = mix(amber, low, std::pow((t - 0.54) / 0.46, 0.8));
            col = mix(col, gold, 0.15);
            double l = light.at(x, y);
            col = l > 0 ? mix(col, Rgb{255, 255, 245}, l * 0.75) : mix(col, Rgb{120, 60, 10}, -l * 0.55);
            // Darken the very edge so the face reads against the outline.
            double edge = std::clamp((inner.at(x, y) - 0.5) * 3.0, 0.0, 1.0);
            col = mix(Rgb{150, 80, 20}, col, 0.55 + 0.45 * edge);
            c.over(x, y, col, f);
        }
    // A thin glint line across the upper letters.
    for (int y = 0; y < H; ++y) {
        double t = (y - top) / span;
        double g = std::exp(-std::pow((t - 0.18) / 0.025, 2));
        if (g < 0.02) continue;
        for (int x = 0; x < W; ++x) {
            float f = face.at(x, y);
            if (f > 0) c.over(x, y, Rgb{255, 255, 255}, f * g * 0.55);
        }
    }
    return save_canvas(ctx.game_dir + "/art/menu_header_alpha.png", c);
}

double coverage(double sd) {
    return std::clamp(0.5 - sd, 0.0, 1.0);
}

// Signed distance to a closed polygon (negative inside).
double sd_polygon(double px, double py, const std::vector<std::pair<double, double>>& v) {
    double d = 1e30;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        double ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
        double wx = px - v[i].first, wy = py - v[i].second;
        double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        double dx = wx - ex * t, dy = wy - ey * t;
        d = std::min(d, dx * dx + dy * dy);
        bool c1 = py >= v[i].second, c2 = py<v[j].second, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
    }
    return (inside ? -1 : 1) * std::sqrt(d);
}

// Averaged over 4 x 4 sub-samples of the pixel, so the sharp tip keeps its
// exact corner.
template <typename F>
double supersample(int x, int y, F inside) {
    double sum = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) sum += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
    return sum / 16;
}

// An arrow pointer: white to pale blue face, a dark navy rim drawn inside the
// shape, so the tip is the picture's top-left pixel; a soft shadow down right.
bool make_pointer(const AssetContext& ctx) {
    const int W = 76, H = 104;
    const std::vector<std::pair<double, double>> arrow = {{0, 0},     {0, 80},    {19, 63}, {33, 95},
                                                          {48, 88.5}, {34.5, 57}, {60, 57}};
    const double rim = 4.2;
    Canvas c(W, H);
    Mask shape(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            shape.ref(x, y) = static_cast<float>(
                supersample(x, y, [&](double px, double py) { return sd_polygon(px, py, arrow) < 0; }));
    Mask shadow = blur(shifted(shape, 4, 5), 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The shadow stays clear of the top-left corner and the tip.
            c.over(x, y, Rgb{0, 0, 10}, shadow.at(x, y) * 0.45);
            double a = shape.at(x, y);
            if (a <= 0) continue;
            double sd = sd_polygon(x + 0.5, y + 0.5, arrow);
            double face = coverage(sd + rim);  // inside by more than the rim
            double t = std::clamp((x + y) / 130.0, 0.0, 1.0);
            Rgb fill = mix(Rgb{255, 255, 255}, Rgb{184, 205, 240}, t);
            // A gold spark of colour near the tip.
            double tip = std::exp(-(x * x + y * y) / 500.0);
            fill = mix(fill, Rgb{255, 226, 130}, tip * 0.55);
            Rgb col = mix(Rgb{16, 22, 56}, fill, face);
            c.over(x, y, col, a);
        }
    return save_canvas(ctx.game_dir + "/art/mouse2b.png", c);
}

double sd_round_box(double x, double y, double cx, double cy, double hx, double hy, double r) {
    const double qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// A glossy racing-orange pill with chequered ends, "START RACING" in heavy
// white capitals with a dark shadow.
bool make_start_button(const AssetContext& ctx) {
    const int W = 940, H = 220;
    const double cx = W / 2.0, cy = H / 2.0 - 6, hx = 440, hy = 92, r = 92;
    const std::string font = ctx.game_dir + "/art/fonts/Montserrat-Black.otf";
    Mask text = text_mask(font, 104, "START RACING", W, H - 12, 0.16, 6);
    Mask text_shadow = blur(shifted(text, 4, 6), 3);
    Mask body(W, H), body_shadow;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) body.ref(x, y) = float(coverage(sd_round_box(x + 0.5, y + 0.5, cx, cy, hx, hy, r)));
    body_shadow = blur(shifted(body, 0, 9), 6);
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            c.over(x, y, Rgb{0, 0, 0}, body_shadow.at(x, y) * 0.5);
            double sd = sd_round_box(x + 0.5, y + 0.5, cx, cy, hx, hy, r);
            double a = coverage(sd);
            if (a <= 0) continue;
            double t = std::clamp((y - (cy - hy)) / (2 * hy), 0.0, 1.0);
            Rgb col = t < 0.5 ? mix(Rgb{255, 196, 70}, Rgb{255, 142, 30}, t / 0.5)
                              : mix(Rgb{236, 96, 18}, Rgb{196, 58, 14}, (t - 0.5) / 0.5);
            // Chequered flag squares fading in towards both ends.
            double end = std::clamp((std::fabs(x - cx) - 300) / 120.0, 0.0, 1.0);
            if (end > 0) {
                int sq = 22;
                bool dark = ((static_cast<int>(x + 1000 * sq) / sq) + (static_cast<int>(y) / sq)) % 2 == 0;
                col = mix(col, dark ? Rgb{70, 24, 8} : Rgb{255, 226, 170}, end * 0.35);
            }
            // Gloss on the upper half.
            double gloss = sd_round_box(x + 0.5, y + 0.5, cx, cy - hy * 0.48, hx - 26, hy * 0.42, r * 0.42);
            col = mix(col, Rgb{255, 255, 240}, coverage(gloss * 0.5) * (0.32 - 0.22 * t));
            // Rim: a dark line outside, a bright bevel just inside.
            double ring = std::fabs(sd + 4);
            col = mix(col, Rgb{255, 236, 180}, std::clamp(1.6 - ring, 0.0, 1.0) * (1 - t) * 0.8);
            col = mix(Rgb{70, 22, 6}, col, std::clamp(-sd - 1.0, 0.0, 1.0));
            c.over(x, y, col, a);
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            c.over(x, y, Rgb{80, 20, 0}, text_shadow.at(x, y) * 0.75);
            float f = text.at(x, y);
            if (f <= 0) continue;
            double t = std::clamp((y - 60) / 100.0, 0.0, 1.0);
            c.over(x, y, mix(Rgb{255, 255, 255}, Rgb{255, 236, 200}, t), f);
        }
    return save_canvas(ctx.game_dir + "/art/start_racing4.png", c);
}

bool make_menu_art(const AssetContext& ctx) {
    if (!ensure_dir(ctx.game_dir + "/art")) return false;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "menu art: TTF_Init: %s\n", TTF_GetError());
        return false;
    }
    bool ok = make_header(ctx);
    ok = make_pointer(ctx) && ok;
    ok = make_start_button(ctx) && ok;
    TTF_Quit();
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("menu_art", 3, make_menu_art);
