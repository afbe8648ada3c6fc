// Draws the picture shown beside each shipped track (image view, menu
// thumbnails, report) from the same per-cell geometry that made its grid.
// The fields are read at cell centres and interpolated between them, so the
// road's edge is smooth, and every cell's centre pixel shows road exactly
// when the grid lets a car drive there. Pictures are opaque RGB.
#include <SDL.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "asset_job.h"
#include "base/atomic_file.h"
#include "base/striped_png.h"
#include "track_shape.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPixelsPerCell = 3;  // odd, so a cell's centre is a pixel's centre
// Rows of a strip of the picture file: about 40 strips, a few for each
// core that decodes them, each small beside the picture.
constexpr uint32_t kPictureStripRows = 64;

uint32_t hash2(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
double grain(int32_t x, int32_t y, uint32_t seed) {
    return (hash2(x, y, seed) & 0xffff) / 32767.5 - 1.0;
}
// Smooth value noise in -1..1 with features of about `size` cells.
double noise(double x, double y, double size, uint32_t seed) {
    double fx = x / size, fy = y / size;
    int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = grain(ix, iy, seed), b = grain(ix + 1, iy, seed);
    double c = grain(ix, iy + 1, seed), d = grain(ix + 1, iy + 1, seed);
    double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}
double fbm(double x, double y, double size, uint32_t seed) {
    return 0.55 * noise(x, y, size, seed) + 0.3 * noise(x, y, size / 2.3, seed + 1) +
           0.15 * noise(x, y, size / 5.1, seed + 2);
}

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb shade(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
double smooth01(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v * v * (3 - 2 * v);
}

// Scenery the grid treats as wall: round things (trees, bushes, rocks) and
// boxes (containers, sheds), each with a soft shadow.
struct Prop {
    double x, y, r;  // centre and radius in cells (boxes: half size r by r * aspect)
    Rgb colour;
    int kind;  // 0 round canopy, 1 rock, 2 box, 3 flower patch
    double aspect = 1, angle = 0;
};

// Coverage of a painted band lo < v < hi of a distance field, anti-aliased
// over one pixel (k pixels per cell).
double band(double v, double lo, double hi, int k) {
    return std::clamp(0.5 + (std::min(v - lo, hi - v)) * k, 0.0, 1.0);
}

// Signed distance to an axis-aligned box from u0..u1, v0..v1 (negative inside).
double box_distance(double u, double v, double u0, double u1, double v0, double v1) {
    double du = std::max(u0 - u, u - u1), dv = std::max(v0 - v, v - v1);
    return du > 0 && dv > 0 ? std::hypot(du, dv) : std::max(du, dv);
}

// A cell's centre pixel must read plainly as tarmac: dark or bright grey, never
// the mid grey between them. Painted marks on the road keep their soft edges
// there, only pushed off that middle.
double centre_paint(double cover) {
    return cover < 0.575 ? std::min(cover, 0.35) : std::max(cover, 0.8);
}

const Rgb kGridPaint{232, 232, 226};

// Paint of the two starting-grid boxes: an outline round each car's place,
// heavier across the front. The cars stand side by side on the start cell,
// 8 raster pixels either side of its centre (8 cells: every shipped track is
// large enough to be drawn at one pixel per cell), facing the way of travel;
// a car is about 26 cells long and 13 wide.
double grid_box_paint(double x, double y, const CourseFields& f, int k) {
    const double sdx = f.start_dx, sdy = f.start_dy;
    const double scx = f.start_col + 0.5, scy = f.start_row + 0.5;
    double paint = 0;
    for (int side = -1; side <= 1; side += 2) {
        const double cx = scx - side * 8 * sdy, cy = scy + side * 8 * sdx;
        const double u = (x - cx) * sdx + (y - cy) * sdy, v = -(x - cx) * sdy + (y - cy) * sdx;
        const double outer = box_distance(u, v, -15.8, 17.2, -7.4, 7.4);
        const double inner = box_distance(u, v, -14.9, 15.4, -6.6, 6.6);
        const double cover = std::clamp(0.5 - outer * k, 0.0, 1.0) * std::clamp(0.5 + inner * k, 0.0, 1.0);
        paint = std::max(paint, cover);
    }
    return paint;
}

bool is_road_char(uint8_t c) {
    return c == '.' || c == '*' || c == '!';
}

enum class Theme { meadow, quarry, river, farmland, canyon, forest, harbour, dunes, plateau };

Theme theme_of(const std::string& name) {
    if (name == "quarry") return Theme::quarry;
    if (name == "river") return Theme::river;
    if (name == "farmland") return Theme::farmland;
    if (name == "canyon") return Theme::canyon;
    if (name == "forest") return Theme::forest;
    if (name == "harbour") return Theme::harbour;
    if (name == "dunes") return Theme::dunes;
    if (name == "plateau") return Theme::plateau;
    return Theme::meadow;
}

struct Painter {
    const Course& course;
    const CourseFields& f;
    Theme theme;
    std::vector<float> deck;  // crossing: distance to the upper strand's edge

    // bilinear read of a per-cell field at a position in cells
    double at(const std::vector<float>& v, double x, double y) const {
        x -= 0.5;
        y -= 0.5;
        int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, f.width - 1);
        int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, f.height - 1);
        int x1 = std::min(x0 + 1, f.width - 1), y1 = std::min(y0 + 1, f.height - 1);
        double tx = std::clamp(x - x0, 0.0, 1.0), ty = std::clamp(y - y0, 0.0, 1.0);
        auto a = [&](int c, int r) { return static_cast<double>(v[static_cast<size_t>(r) * f.width + c]); };
        double top = a(x0, y0) + (a(x1, y0) - a(x0, y0)) * tx;
        double bottom = a(x0, y1) + (a(x1, y1) - a(x0, y1)) * tx;
        return top + (bottom - top) * ty;
    }

    Rgb ground(double x, double y, double e) const {
        const double n = fbm(x, y, 60, 11), m = noise(x, y, 9, 12),
                     fine = grain(static_cast<int>(x * 3), static_cast<int>(y * 3), 13);
        switch (theme) {
            case Theme::meadow:
            case Theme::farmland: {
                Rgb a{62, 128, 48}, b{96, 150, 58};
                Rgb g = mix(a, b, 0.5 + 0.5 * n);
                if (theme == Theme::farmland) {
                    // patchwork of fields in different crops
                    int px = static_cast<int>(std::floor((x + 40 * noise(x, y, 200, 5)) / 260));
                    int py = static_cast<int>(std::floor((y + 40 * noise(x, y, 200, 6)) / 220));
                    uint32_t h = hash2(px, py, 7) % 4;
                    const Rgb crops[4] = {{88, 140, 54}, {150, 150, 70}, {110, 120, 50}, {70, 130, 60}};
                    g = mix(crops[h], g, 0.35);
                    double row = std::sin((x * (h % 2 ? 1 : 0.3) + y * (h % 2 ? 0.3 : 1)) * 0.9);
                    g = shade(g, 1 + 0.05 * row);
                }
                return shade(g, 1 + 0.06 * m + 0.05 * fine);
            }
            case Theme::river: {
                Rgb g = mix(Rgb{56, 120, 52}, Rgb{84, 140, 60}, 0.5 + 0.5 * n);
                return shade(g, 1 + 0.06 * m + 0.05 * fine);
            }
            case Theme::quarry: {
                // terraces cut around the road, lit from the top left
                double bench = std::fmod(std::max(0.0, e - 6) + 8 * n, 38.0);
                Rgb g = mix(Rgb{176, 164, 142}, Rgb{150, 138, 118}, 0.5 + 0.5 * n);
                if (bench < 5) g = shade(mix(g, Rgb{120, 108, 92}, 0.6), 0.85 + 0.03 * bench);
                return shade(g, 1 + 0.05 * m + 0.08 * fine);
            }
            case Theme::canyon: {
                double strata = std::sin((y + 30 * n) * 0.12 + x * 0.02);
                Rgb g = mix(Rgb{178, 92, 52}, Rgb{200, 120, 70}, 0.5 + 0.5 * strata);
                // the cliffs rise away from the riverbed: darker at their foot
                double wall = smooth01((e - 6) / 30);
                g = shade(g, 0.72 + 0.35 * wall);
                return shade(g, 1 + 0.06 * m + 0.07 * fine);
            }
            case Theme::forest: {
                Rgb g = mix(Rgb{52, 76, 36}, Rgb{84, 82, 44}, 0.5 + 0.5 * n);
                return shade(g, 1 + 0.08 * m + 0.08 * fine);
            }
            case Theme::harbour: {
                // concrete slabs with joints
                Rgb g = mix(Rgb{184, 166, 136}, Rgb{166, 148, 120}, 0.5 + 0.5 * n);
                double jx = std::fmod(x, 24.0), jy = std::fmod(y, 24.0);
                if (jx < 0.6 || jy < 0.6) g = shade(g, 0.88);
                return shade(g, 1 + 0.03 * m + 0.04 * fine);
            }
            case Theme::dunes: {
                double warp = 25 * noise(x, y, 120, 21);
                double ripple = std::sin((x * 0.6 + y * 0.8 + warp) * 0.35);
                double dune = std::sin((x * 0.8 - y * 0.6) * 0.012 + 3 * n);
                Rgb g = mix(Rgb{222, 186, 122}, Rgb{240, 210, 150}, 0.5 + 0.5 * dune);
                return shade(g, 1 + 0.03 * ripple + 0.05 * m + 0.03 * fine);
            }
            case Theme::plateau: {
                Rgb g = mix(Rgb{176, 160, 84}, Rgb{150, 144, 72}, 0.5 + 0.5 * n);
                double rock = smooth01((noise(x, y, 70, 31) - 0.45) * 6);
                g = mix(g, Rgb{150, 124, 100}, rock * 0.8);
                return shade(g, 1 + 0.07 * m + 0.07 * fine);
            }
        }
        return {0, 0, 0};
    }

    Rgb shoulder() const {
        switch (theme) {
            case Theme::quarry:
                return {190, 176, 150};
            case Theme::canyon:
                return {196, 140, 96};
            case Theme::forest:
                return {120, 96, 60};
            case Theme::harbour:
                return {150, 138, 118};
            case Theme::dunes:
                return {232, 204, 146};
            case Theme::plateau:
                return {170, 150, 104};
            default:
                return {132, 116, 76};
        }
    }

    Rgb water_colour(double x, double y, double depth) const {
        Rgb shallow{64, 140, 150}, deep{28, 84, 120};
        if (theme == Theme::harbour) shallow = {48, 110, 130}, deep = {22, 62, 100};
        Rgb w = mix(shallow, deep, smooth01(depth / 30));
        double wave = std::sin(x * 0.5 + 4 * noise(x, y, 20, 41)) * std::sin(y * 0.3 + 3 * noise(x, y, 25, 42));
        return shade(w, 1 + 0.06 * wave + 0.04 * noise(x, y, 6, 43));
    }

    Rgb asphalt(double x, double y) const {
        double base = theme == Theme::dunes || theme == Theme::canyon ? 84 : 72;
        double g = 0.06 * grain(static_cast<int>(x * 3), static_cast<int>(y * 3), 51) + 0.05 * noise(x, y, 14, 52);
        double v = base * (1 + g);
        return {v, v, v + 4};
    }
};

std::vector<Prop> place_props(const Painter& p) {
    std::vector<Prop> props;
    const CourseFields& f = p.f;
    double spacing = 18;
    switch (p.theme) {
        case Theme::forest:
            spacing = 11;
            break;
        case Theme::meadow:
        case Theme::river:
            spacing = 22;
            break;
        case Theme::harbour:
            spacing = 30;
            break;
        case Theme::dunes:
            spacing = 40;
            break;
        default:
            spacing = 24;
            break;
    }
    for (double gy = 0; gy < f.height; gy += spacing)
        for (double gx = 0; gx < f.width; gx += spacing) {
            int ix = static_cast<int>(gx / spacing), iy = static_cast<int>(gy / spacing);
            uint32_t h = hash2(ix, iy, 99);
            double x = gx + (h & 0xff) / 255.0 * spacing, y = gy + ((h >> 8) & 0xff) / 255.0 * spacing;
            double e = p.at(f.edge, x, y), w = p.at(f.water, x, y);
            double pick = ((h >> 16) & 0xff) / 255.0;
            double size = ((h >> 24) & 0xff) / 255.0;
            Prop q{x, y, 0, {0, 0, 0}, 0};
            switch (p.theme) {
                case Theme::meadow:
                case Theme::river:
                case Theme::farmland: {
                    double grove = noise(x, y, 150, 61);
                    if (pick < 0.3 + 0.5 * grove) {
                        q.r = 5 + 6 * size;
                        q.colour = mix(Rgb{40, 96, 36}, Rgb{70, 120, 44}, pick);
                    } else if (pick > 0.8 && p.theme != Theme::farmland) {
                        q.kind = 3;
                        q.r = 4 + 4 * size;
                        const Rgb flowers[3] = {{236, 206, 60}, {240, 160, 60}, {236, 150, 190}};
                        q.colour = flowers[h % 3];
                    } else
                        continue;
                    break;
                }
                case Theme::forest:
                    if (pick < 0.12) continue;
                    q.r = 4 + 5 * size;
                    q.colour = mix(Rgb{24, 70, 38}, Rgb{44, 92, 48}, pick);
                    break;
                case Theme::quarry:
                case Theme::canyon:
                case Theme::plateau:
                    if (pick < (p.theme == Theme::plateau ? 0.7 : 0.55)) continue;
                    q.kind = 1;
                    q.r = 3 + 7 * size;
                    q.colour = p.theme == Theme::canyon   ? Rgb{150, 80, 50}
                               : p.theme == Theme::quarry ? Rgb{140, 128, 110}
                                                          : Rgb{138, 120, 98};
                    if (p.theme == Theme::plateau && pick > 0.9)
                        q.kind = 0, q.colour = {96, 110, 50}, q.r = 4 + 3 * size;
                    break;
                case Theme::harbour: {
                    if (pick < 0.25) continue;
                    q.kind = 2;
                    q.r = 5;
                    q.aspect = 2.4;
                    q.angle = (h >> 3) % 2 ? 0 : 1.5707963;
                    const Rgb boxes[5] = {{190, 96, 44}, {150, 70, 40}, {200, 124, 50}, {210, 176, 40}, {40, 150, 120}};
                    q.colour = boxes[(h >> 5) % 5];
                    break;
                }
                case Theme::dunes:
                    if (pick < 0.75) continue;
                    q.r = 3 + 3 * size;
                    q.colour = {120, 130, 70};
                    break;
            }
            double reach = q.r * (q.kind == 2 ? q.aspect : 1.0);
            if (e < reach * 1.6 + 8 || w < reach + 3) continue;
            if (x < reach || y < reach || x > f.width - reach || y > f.height - reach) continue;
            props.push_back(q);
        }
    return props;
}

// Distance to the edge of the part of the route that passes a crossing first;
// the picture draws that part as a bridge deck over the other.
std::vector<float> deck_field(const Course& course, const CourseFields& f) {
    std::vector<float> deck;
    if (course.crossings.empty()) return deck;
    std::vector<RouteSample> route;
    std::string error;
    if (!build_route(course, route, error)) return deck;
    const CourseCrossing& c = course.crossings.front();
    deck.assign(f.edge.size(), 1000.0f);
    bool inside = false, done = false;
    for (const RouteSample& s : route) {
        bool in = std::hypot(s.x - c.x, s.y - c.y) < c.r * 1.3;
        if (in) inside = true;
        if (inside && !in) done = true;
        if (!in || done) continue;
        int r = static_cast<int>(s.half_width + 12);
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                int cx = static_cast<int>(s.x) + dx, cy = static_cast<int>(s.y) + dy;
                if (cx < 0 || cy < 0 || cx >= f.width || cy >= f.height) continue;
                // distance across the strand only, so the deck ends square at the crossing's edge
                double ox = cx + 0.5 - s.x, oy = cy + 0.5 - s.y;
                double across = std::fabs(ox * -s.ty + oy * s.tx), along = std::fabs(ox * s.tx + oy * s.ty);
                if (along > 1.5) continue;
                float e = static_cast<float>(across - s.half_width);
                float& d = deck[static_cast<size_t>(cy) * f.width + cx];
                d = std::min(d, e);
            }
    }
    return deck;
}

bool draw_picture(const Course& course, const CourseFields& f, const std::string& png_path) {
    const int k = kPixelsPerCell;
    const int pw = f.width * k, ph = f.height * k;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 24, SDL_PIXELFORMAT_RGB24);
    if (!surf) {
        std::fprintf(stderr, "track picture %s: %s\n", png_path.c_str(), SDL_GetError());
        return false;
    }
    Painter p{course, f, theme_of(course.theme), {}};
    p.deck = deck_field(course, f);
    const std::vector<Prop> props = place_props(p);
    // shadow of the props, drawn into a light map first so shadows never stack into black
    std::vector<float> light(static_cast<size_t>(pw) * ph, 1.0f);
    for (const Prop& q : props) {
        double reach = q.r * (q.kind == 2 ? q.aspect : 1.0) * 1.3;
        double sx = q.x + q.r * 0.45, sy = q.y + q.r * 0.6;
        int x0 = std::max(0, static_cast<int>((sx - reach) * k)),
            x1 = std::min(pw - 1, static_cast<int>((sx + reach) * k));
        int y0 = std::max(0, static_cast<int>((sy - reach) * k)),
            y1 = std::min(ph - 1, static_cast<int>((sy + reach) * k));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                double dx = (px + 0.5) / k - sx, dy = (py + 0.5) / k - sy;
                double d;
                if (q.kind == 2) {
                    double c = std::cos(q.angle), s = std::sin(q.angle);
                    double u = std::fabs(dx * c + dy * s) / q.aspect, v = std::fabs(-dx * s + dy * c);
                    d = std::max(u, v) / q.r;
                } else {
                    d = std::hypot(dx, dy) / q.r;
                }
                float a = static_cast<float>(0.45 * (1 - smooth01((d - 0.8) / 0.5)));
                if (q.kind == 3) a *= 0.2f;
                float& l = light[static_cast<size_t>(py) * pw + px];
                l = std::min(l, 1.0f - a);
            }
    }

    const bool goal_vertical = f.goal_vertical;
    const double goal_pos = goal_vertical ? f.goal_col + 0.5 : f.goal_row + 0.5;
    const double scx = f.start_col + 0.5, scy = f.start_row + 0.5;
    for (int py = 0; py < ph; ++py) {
        uint8_t* row = static_cast<uint8_t*>(surf->pixels) + static_cast<size_t>(py) * surf->pitch;
        for (int px = 0; px < pw; ++px) {
            const double x = (px + 0.5) / k, y = (py + 0.5) / k;
            const bool centre = px % k == k / 2 && py % k == k / 2;
            const size_t cell = static_cast<size_t>(py / k) * f.width + px / k;
            const uint8_t ch = f.cells[cell];
            const double e = p.at(f.edge, x, y), kw = p.at(f.kerb, x, y), wd = p.at(f.water, x, y);

            // the ground, water and shoulder
            Rgb out = p.ground(x, y, e);
            if (wd < 0.8) {
                Rgb shore = p.theme == Theme::harbour ? Rgb{110, 100, 88} : Rgb{170, 150, 100};
                out = mix(out, shore, smooth01((4 - wd) / 4));
                // a centre pixel is all water or all shore: a blend of the two can read as tarmac
                const double wet = centre ? (wd < 0 ? 1.0 : 0.0) : std::clamp(0.5 - wd * k, 0.0, 1.0);
                out = mix(out, p.water_colour(x, y, -wd), wet);
            }
            if (e > 0 && wd > 0) {
                // worn verge beside the road, and the road's own soft shadow on it
                out = mix(out, p.shoulder(), 0.75 * (1 - smooth01((e - 1) / 6)) * (0.8 + 0.2 * noise(x, y, 5, 71)));
                out = shade(out, 1 - 0.22 * (1 - smooth01(e / 2.5)));
                if (p.theme == Theme::meadow && e > 11 && e < 13.5) {
                    // a fence along the road with its shadow on the far side
                    out = shade(out, 1 - 0.2 * band(e, 12.3, 13.0, k));
                    if (kw < 0.5) out = mix(out, Rgb{118, 84, 50}, band(e, 11.5, 12.3, k));
                }
            }
            out = shade(out, light[static_cast<size_t>(py) * pw + px]);

            // road, kerb and bridge over water
            double road = std::clamp(0.5 - e * k, 0.0, 1.0);
            double kerb = kw > 0.5 && wd > 0 ? std::clamp(0.5 - (e - kw) * k, 0.0, 1.0) - road : 0.0;
            if (centre) {
                road = is_road_char(ch) ? 1 : 0;
                kerb = (ch == 'r' || ch == 'w') ? 1 : 0;
            }
            if (kerb > 0) {
                const double along = p.at(f.along, x, y);
                const bool red = static_cast<int64_t>(std::floor(along / 10)) % 2 == 0;
                Rgb kc = red ? Rgb{206, 44, 40} : Rgb{236, 236, 232};
                if (centre) kc = ch == 'r' ? Rgb{206, 44, 40} : Rgb{236, 236, 232};
                out = mix(out, kc, kerb);
            }
            if (road > 0) {
                Rgb a = shade(p.asphalt(x, y), 0.85 + 0.15 * light[static_cast<size_t>(py) * pw + px]);
                // white edge lines a little inside the edge, their width measured on the
                // smooth distance so they stay even along slanted straights; the line
                // runs on until the kerb's taper has grown wide enough to carry the edge
                if (e > -3 && kw < 2.5) {
                    double line = band(e, -2.4, -1.4, k) * std::clamp((2.0 - kw) * 2 + 0.5, 0.0, 1.0);
                    a = mix(a, Rgb{226, 226, 222}, centre ? centre_paint(line) : line);
                }
                // the bridge deck over water: pale concrete edges
                if (wd < 2 && e > -2.5) a = Rgb{196, 196, 192};
                // goal line chequer and the two start boxes
                double across = goal_vertical ? x - goal_pos + 4 : y - goal_pos + 4;
                double along = goal_vertical ? y : x;
                const double goal_from = goal_vertical ? f.goal_row : f.goal_col;
                if (across >= 0 && across < 8 && along > goal_from - 2 && along < goal_from + f.goal_len + 2) {
                    bool dark =
                        (static_cast<int>(std::floor(across / 4)) + static_cast<int>(std::floor(along / 4))) % 2;
                    a = dark ? Rgb{22, 22, 22} : Rgb{236, 236, 236};
                }
                if (std::fabs(x - scx) < 40 && std::fabs(y - scy) < 40) {
                    const double paint = grid_box_paint(x, y, f, k);
                    a = mix(a, kGridPaint, centre ? centre_paint(paint) : paint);
                }
                if (!p.deck.empty()) {
                    const double d = p.at(p.deck, x, y);
                    if (d < 40) {
                        if (d > 0 && d < 7 && a.r < 150)
                            a = shade(a, 0.62 + 0.05 * d);               // the bridge's shadow on the road below
                        if (d > -1.6 && d <= 0) a = Rgb{204, 204, 200};  // parapets
                    }
                }
                out = mix(out, a, road);
            }
            uint8_t* px3 = row + static_cast<size_t>(px) * 3;
            px3[0] = static_cast<uint8_t>(std::clamp(out.r, 0.0, 255.0));
            px3[1] = static_cast<uint8_t>(std::clamp(out.g, 0.0, 255.0));
            px3[2] = static_cast<uint8_t>(std::clamp(out.b, 0.0, 255.0));
        }
    }
    // the props themselves, over the ground (they stand only in wall cells)
    for (const Prop& q : props) {
        double reach = q.r * (q.kind == 2 ? q.aspect : 1.0) + 1;
        int x0 = std::max(0, static_cast<int>((q.x - reach) * k)),
            x1 = std::min(pw - 1, static_cast<int>((q.x + reach) * k));
        int y0 = std::max(0, static_cast<int>((q.y - reach) * k)),
            y1 = std::min(ph - 1, static_cast<int>((q.y + reach) * k));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                double dx = (px + 0.5) / k - q.x, dy = (py + 0.5) / k - q.y;
                double d, lit;
                if (q.kind == 2) {
                    double c = std::cos(q.angle), s = std::sin(q.angle);
                    double u = std::fabs(dx * c + dy * s) / q.aspect, v = std::fabs(-dx * s + dy * c);
                    d = std::max(u, v) / q.r;
                    lit = 1.0 + 0.08 * std::sin((dx * c + dy * s) * 3.0);  // corrugated roof
                } else {
                    // a lumpy outline, lit from the top left
                    double ang = std::atan2(dy, dx);
                    double lump = q.kind == 0 ? 0.12 * std::sin(ang * 7 + q.x) : 0.2 * std::sin(ang * 3 + q.y);
                    d = std::hypot(dx, dy) / (q.r * (1 + lump));
                    lit = 1.15 - 0.35 * std::clamp((dx + dy) / (q.r * 1.4) + 0.5, 0.0, 1.0);
                }
                double cover = std::clamp((1 - d) * q.r * k, 0.0, 1.0);
                if (cover <= 0) continue;
                Rgb c = q.colour;
                if (q.kind == 3) {
                    // a patch of flowers: coloured speckles only
                    if ((hash2(px, py, 81) & 7) != 0) continue;
                    cover *= 0.9;
                } else if (q.kind == 0) {
                    c = shade(c, lit + 0.12 * grain(px, py, 82));
                } else {
                    c = shade(c, lit + 0.05 * grain(px, py, 83));
                }
                uint8_t* px3 = static_cast<uint8_t*>(surf->pixels) + static_cast<size_t>(py) * surf->pitch + px * 3;
                Rgb old{static_cast<double>(px3[0]), static_cast<double>(px3[1]), static_cast<double>(px3[2])};
                Rgb out = mix(old, c, cover);
                px3[0] = static_cast<uint8_t>(std::clamp(out.r, 0.0, 255.0));
                px3[1] = static_cast<uint8_t>(std::clamp(out.g, 0.0, 255.0));
                px3[2] = static_cast<uint8_t>(std::clamp(out.b, 0.0, 255.0));
            }
    }
    // In strips that the game decodes side by side (see base/striped_png.h).
    std::vector<uint8_t> png;
    bool ok = encode_striped_png(static_cast<const uint8_t*>(surf->pixels), static_cast<uint32_t>(pw),
                                 static_cast<uint32_t>(ph), static_cast<size_t>(surf->pitch), kPictureStripRows,
                                 Z_DEFAULT_COMPRESSION, png);
    SDL_FreeSurface(surf);
    if (!ok) std::fprintf(stderr, "track picture %s: cannot encode\n", png_path.c_str());
    if (ok && !replace_file_atomic(png_path, png.data(), png.size())) {
        std::fprintf(stderr, "track picture %s: cannot write\n", png_path.c_str());
        ok = false;
    }
    return ok;
}

bool is_newer(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    auto ta = fs::last_write_time(a, ec1);
    auto tb = fs::last_write_time(b, ec2);
    return !ec1 && !ec2 && ta >= tb;
}

bool make_track_pictures(const AssetContext& ctx) {
    const fs::path from = fs::path(ctx.source_dir) / "tracks";
    const fs::path dir = fs::path(ctx.game_dir) / "tracks";
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> todo;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        if (entry.path().extension() != ".course" || !entry.is_regular_file(ec)) continue;
        fs::path png = dir / entry.path().filename();
        png.replace_extension(".png");
        // redraw when the course or the tool changed since the picture was made
        if (is_newer(png, entry.path()) && (tool.empty() || is_newer(png, tool))) continue;
        todo.push_back(entry.path());
    }
    if (ec) return false;
    // one picture per thread: drawing and PNG compression are the slow part
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (size_t i = next++; i < todo.size(); i = next++) {
            Course course;
            CourseFields fields;
            std::string error;
            fs::path png = dir / todo[i].filename();
            png.replace_extension(".png");
            if (!load_course(todo[i].string(), course, fields, error)) {
                std::fprintf(stderr, "track picture %s: %s\n", todo[i].string().c_str(), error.c_str());
                ok = false;
            } else if (!draw_picture(course, fields, png.string())) {
                ok = false;
            }
        }
    };
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (std::thread& th : threads) th.join();
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("track_pictures", 2, make_track_pictures);
