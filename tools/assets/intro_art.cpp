// The title picture: two rally cars drifting through a bend of one of the
// shipped tracks, seen from above, with the game's name on the infield. The
// ground is the track's own, painted by the track painter from its course
// (a close view, turned to suit the picture); over it, in floating point at
// 1920x1080 with the sun in the top left: tyre marks, soft shadows, dust
// clouds lit from one side, anti-aliased cars and lettering.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "asset_job.h"
#include "car_art.h"
#include "course/noise.h"
#include "course/track_painter.h"
#include "course/track_shape.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr double kPi = 3.14159265358979323846;

// The scene: a corner of a shipped track, the canyon's first bend, where the
// rim road turns off the start straight between red rock faces; it must turn
// right by at least kSceneTurnMin.
constexpr const char* kSceneCourse = "5_canyon_bolt.course";
constexpr int kSceneCorner = 0;
constexpr double kSceneTurnMin = 1.0;
// Picture pixels per track cell: a car of the game's size is about as long
// as the sprites drawn here.
constexpr double kSceneScale = 6.5;
// The bend as the picture shows it: an arc round a centre below the picture
// (set from the corner: its radius and road width at kSceneScale), and the
// picture's angle at which the middle of the corner's arc is seen.
constexpr double kSceneMidAngle = -1.9, kSceneMidX = 930, kSceneMidY = 470;
struct Bend {
    double x = 1250, y = 1500, r = 1000, half = 185;
};
Bend bend;  // set once from the scene's corner before anything is painted
// Shadows fall down and to the right.
constexpr double kSunDx = 18, kSunDy = 24;

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

using noise::hash2;
double fine_noise(int32_t x, int32_t y, uint32_t seed) {
    return noise::grain(x, y, seed);
}
double value_noise(double x, double y, double size, uint32_t seed) {
    return noise::value(x, y, size, seed);
}
// Fractal noise in about -1..1.
double fbm(double x, double y, double size, uint32_t seed, int octaves = 4) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(x, y, size, seed + o * 101);
        norm += amp;
        amp *= 0.5;
        size *= 0.5;
    }
    return sum / norm;
}

double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A float image; colour channels 0..255.
struct Canvas {
    std::vector<Rgb> px = std::vector<Rgb>(size_t(kW) * kH);
    Rgb& at(int x, int y) { return px[size_t(y) * kW + x]; }
    void over(int x, int y, Rgb c, double a) {
        if (a <= 0 || x < 0 || y < 0 || x >= kW || y >= kH) return;
        Rgb& p = at(x, y);
        p = mix(p, c, std::min(a, 1.0));
    }
    void darken(int x, int y, double k) {
        if (k <= 0 || x < 0 || y < 0 || x >= kW || y >= kH) return;
        Rgb& p = at(x, y);
        p = scale(p, 1 - std::min(k, 1.0));
    }
};

// A single-channel map the size of the picture.
struct Field {
    std::vector<double> v = std::vector<double>(size_t(kW) * kH, 0.0);
    double& at(int x, int y) { return v[size_t(y) * kW + x]; }
    double get(int x, int y) const {
        if (x < 0 || y < 0 || x >= kW || y >= kH) return 0;
        return v[size_t(y) * kW + x];
    }
};

// Runs fn(y) for every row on a few threads.
template <typename Fn>
void each_row(Fn fn) {
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t)
        threads.emplace_back([&, t] {
            for (int y = static_cast<int>(t); y < kH; y += static_cast<int>(n)) fn(y);
        });
    for (std::thread& th : threads) th.join();
}

// Three box blurs approximate a Gaussian.
void blur(Field& f, int radius) {
    std::vector<double> tmp(f.v.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < kH; ++y) {
            double sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += f.get(x, y);
            for (int x = 0; x < kW; ++x) {
                tmp[size_t(y) * kW + x] = sum / (2 * radius + 1);
                sum += f.get(x + radius + 1, y) - f.get(x - radius, y);
            }
        }
        for (int x = 0; x < kW; ++x) {
            double sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += (y >= 0 && y < kH) ? tmp[size_t(y) * kW + x] : 0;
            for (int y = 0; y < kH; ++y) {
                f.at(x, y) = sum / (2 * radius + 1);
                const int add = y + radius + 1, sub = y - radius;
                sum += (add < kH ? tmp[size_t(add) * kW + x] : 0) - (sub >= 0 ? tmp[size_t(sub) * kW + x] : 0);
            }
        }
    }
}

// Position on the bend at angle theta (radians, screen coordinates) and
// lateral offset s (positive outwards).
void bend_point(double theta, double s, double& x, double& y) {
    x = bend.x + (bend.r + s) * std::cos(theta);
    y = bend.y + (bend.r + s) * std::sin(theta);
}

// ---- ground ----

// Where the scene's corner lies in the world: its arc's centre and radius in
// cells, the angle its arc is centred on, and the road's half width there.
struct SceneCorner {
    double cx = 0, cy = 0, radius = 0, mid_angle = 0, half_width = 0;
};

bool find_scene_corner(const Course& course, SceneCorner& out) {
    const int n = static_cast<int>(course.corners.size());
    if (kSceneCorner >= n) return false;
    auto at = [&](int i) { return course.corners[(i % n + n) % n]; };
    const CoursePoint p = at(kSceneCorner), prev = at(kSceneCorner - 1), next = at(kSceneCorner + 1);
    double ix = p.x - prev.x, iy = p.y - prev.y, ox = next.x - p.x, oy = next.y - p.y;
    const double il = std::hypot(ix, iy), ol = std::hypot(ox, oy);
    if (il <= 0 || ol <= 0) return false;
    ix /= il, iy /= il, ox /= ol, oy /= ol;
    const double turn = std::atan2(ix * oy - iy * ox, ix * ox + iy * oy);
    if (turn < kSceneTurnMin) return false;  // a right-hander the cars drift through
    const double t = p.radius * std::tan(turn / 2);
    const double ax = p.x - ix * t, ay = p.y - iy * t;  // where the arc begins
    out.cx = ax - iy * p.radius;
    out.cy = ay + ix * p.radius;
    out.radius = p.radius;
    out.mid_angle = std::atan2(ay - out.cy, ax - out.cx) + turn / 2;
    out.half_width = p.width / 2;
    return true;
}

// The track's own ground, road and walls round the corner, turned so that
// the corner's arc lies on the picture's bend.
void paint_ground(Canvas& cv, const TrackPainter& painter, const SceneCorner& corner) {
    const double turn = corner.mid_angle - kSceneMidAngle;
    const double c = std::cos(turn), s = std::sin(turn);
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) {
            const double dx = (x + 0.5 - bend.x) / kSceneScale, dy = (y + 0.5 - bend.y) / kSceneScale;
            uint8_t rgb[3];
            paint_track_point(painter, corner.cx + dx * c - dy * s, corner.cy + dx * s + dy * c, kSceneScale, rgb);
            cv.at(x, y) = Rgb{double(rgb[0]), double(rgb[1]), double(rgb[2])};
        }
    });
}

// Tyre marks: darker compacted arcs from each car's wheels, fading behind it.
struct CarPlace {
    int player;
    double theta;   // where on the bend
    double s;       // lateral offset
    double drift;   // body angle against the direction of travel (radians, positive into the bend)
    double length;  // drawn length in pixels
};

void paint_tyre_marks(Canvas& cv, const CarPlace& car) {
    const double half_track = car.length * 0.2;
    const double behind = 620;  // pixels of marks behind the car
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) {
            const double dx = x + 0.5 - bend.x, dy = y + 0.5 - bend.y;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double theta = std::atan2(dy, dx);
            const double back = (car.theta - theta) * bend.r;  // distance behind the car
            if (back < car.length * 0.2 || back > behind) continue;
            const double fade = (1 - back / behind) * smoothstep(car.length * 0.2, car.length * 0.45, back);
            // the rear swings out in the drift: its tracks lie outside the front's
            const double swing = std::sin(car.drift) * car.length * 0.35 * (1 - 0.5 * back / behind);
            double k = 0;
            for (double side : {-1.0, 1.0}) {
                for (double offs : {swing, -swing * 0.3}) {
                    const double centre = bend.r + car.s + side * half_track + offs + 4 * fbm(back, side, 80, 31);
                    const double d = std::fabs(r - centre);
                    k = std::max(k, (1 - smoothstep(3, 10, d)) * (offs == swing ? 1.0 : 0.55));
                }
            }
            const double grain = 0.75 + 0.25 * fine_noise(x, y, 32);
            cv.darken(x, y, 0.42 * k * fade * grain);
        }
    });
}

// ---- sprites ----

struct Sprite {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // straight alpha
    // premultiplied bilinear sample in sprite pixels
    void sample(double u, double v, double& r, double& g, double& b, double& a) const {
        r = g = b = a = 0;
        u -= 0.5;
        v -= 0.5;
        const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
        const double fx = u - x0, fy = v - y0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int x = x0 + i, y = y0 + j;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const double wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
                const double pa = p[3] / 255.0;
                r += wgt * p[0] * pa;
                g += wgt * p[1] * pa;
                b += wgt * p[2] * pa;
                a += wgt * pa;
            }
    }
};

// Where a car sits: centre, heading of its nose, pixels per sprite pixel.
struct Placement {
    double cx, cy, heading, scale;
};

Placement place(const CarPlace& car, const Sprite& sprite) {
    Placement p;
    bend_point(car.theta, car.s, p.cx, p.cy);
    // travel direction along increasing theta, the nose turned into the bend
    const double travel = car.theta + kPi / 2;
    p.heading = travel + car.drift;
    p.scale = car.length / sprite.h;
    return p;
}

// Calls fn(x, y, r, g, b, a) with the sprite's premultiplied colour over every
// picture pixel it covers, 3x3 supersampled since the sprite is shrunk.
template <typename Fn>
void rasterise(const Sprite& sprite, const Placement& p, Fn fn) {
    const double ext = 0.5 * std::hypot(sprite.w, sprite.h) * p.scale + 2;
    const int x0 = std::max(0, static_cast<int>(p.cx - ext)), x1 = std::min(kW - 1, static_cast<int>(p.cx + ext));
    const int y0 = std::max(0, static_cast<int>(p.cy - ext)), y1 = std::min(kH - 1, static_cast<int>(p.cy + ext));
    // the sprite's nose points up (-y): rotate picture offsets back into it
    const double angle = p.heading + kPi / 2;
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const double ox = x + (i + 0.5) / 3 - p.cx, oy = y + (j + 0.5) / 3 - p.cy;
                    const double u = (ox * ca + oy * sa) / p.scale + sprite.w / 2.0;
                    const double v = (-ox * sa + oy * ca) / p.scale + sprite.h / 2.0;
                    double sr, sg, sb, sa_;
                    sprite.sample(u, v, sr, sg, sb, sa_);
                    r += sr, g += sg, b += sb, a += sa_;
                }
            if (a > 0) fn(x, y, r / 9, g / 9, b / 9, a / 9);
        }
}

void paint_car_shadow(Canvas& cv, const Sprite& sprite, const Placement& p) {
    Field shadow;
    Placement lifted = p;
    lifted.cx += kSunDx;
    lifted.cy += kSunDy;
    lifted.scale *= 1.03;
    rasterise(sprite, lifted, [&](int x, int y, double, double, double, double a) { shadow.at(x, y) = a; });
    blur(shadow, 7);
    // a tight contact shadow right under the body
    Field contact;
    Placement under = p;
    under.cx += 4;
    under.cy += 6;
    rasterise(sprite, under, [&](int x, int y, double, double, double, double a) { contact.at(x, y) = a; });
    blur(contact, 2);
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) cv.darken(x, y, 0.5 * shadow.get(x, y) + 0.25 * contact.get(x, y));
    });
}

void paint_car(Canvas& cv, const Sprite& sprite, const Placement& p) {
    rasterise(sprite, p, [&](int x, int y, double r, double g, double b, double a) {
        Rgb& d = cv.at(x, y);
        d = {r + d.r * (1 - a), g + d.g * (1 - a), b + d.b * (1 - a)};
    });
}

// ---- dust ----

// Dust as density plus a sun-facing share per pixel: every puff is a soft
// ball lit on its top-left side, so the cloud shows its billows.
struct Dust {
    Field density, light;
};

// Puffs thrown up from the car's rear wheels: older ones further back, larger,
// thinner, carried outwards by the drift.
void add_dust(Dust& dust, const CarPlace& car, const Placement& p, uint32_t seed, double strength) {
    const double rx = p.cx - std::cos(p.heading) * car.length * 0.36;
    const double ry = p.cy - std::sin(p.heading) * car.length * 0.36;
    const double rear_theta = std::atan2(ry - bend.y, rx - bend.x);
    const double rear_s = std::hypot(rx - bend.x, ry - bend.y) - bend.r;
    auto unit = [&](int n, int k) { return (hash2(n, k, seed) & 0xffff) / 65535.0; };
    const int puffs = 1400;
    for (int n = 0; n < puffs; ++n) {
        const double t = std::pow(unit(n, 1), 0.9);  // age 0..1
        const double theta = rear_theta - (t * 860 + 10) / bend.r;
        const double s = rear_s + 10 + 170 * t * t + (unit(n, 2) * 2 - 1) * (12 + 100 * t);
        double x, y;
        bend_point(theta, s, x, y);
        const double radius = (12 + 95 * t) * (0.6 + 0.8 * unit(n, 4));
        const double amount = strength * 0.14 * (1 - 0.85 * t) * (1 - 0.85 * t) * (0.5 + unit(n, 5));
        const int r = static_cast<int>(radius * 2.2) + 1;
        for (int py = std::max(0, int(y) - r); py <= std::min(kH - 1, int(y) + r); ++py)
            for (int px = std::max(0, int(x) - r); px <= std::min(kW - 1, int(x) + r); ++px) {
                const double ddx = px + 0.5 - x, ddy = py + 0.5 - y;
                const double q = (ddx * ddx + ddy * ddy) / (radius * radius);
                if (q >= 4.8) continue;
                const double w = amount * std::exp(-q);
                const double facing = std::clamp(0.5 - 0.5 * (ddx + ddy) / (radius * 1.6), 0.0, 1.0);
                dust.density.at(px, py) += w;
                dust.light.at(px, py) += w * facing;
            }
    }
}

void paint_dust_shadow(Canvas& cv, const Dust& dust) {
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) {
            const double d = dust.density.get(x - int(kSunDx * 1.8), y - int(kSunDy * 1.8));
            cv.darken(x, y, 0.16 * (1 - std::exp(-d * 1.5)));
        }
    });
}

void paint_dust(Canvas& cv, const Dust& dust, double opacity) {
    const Rgb lit{246, 236, 214}, shade{188, 166, 134};
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) {
            const double d = dust.density.get(x, y);
            if (d <= 0.001) continue;
            // ragged, wispy edges; the core stays dense
            const double wisp = std::clamp(0.7 + 1.0 * fbm(x + 0.5, y + 0.5, 120, 41, 5), 0.15, 1.6);
            const double a = 1 - std::exp(-d * 1.8 * wisp);
            const double light = std::clamp(dust.light.get(x, y) / d, 0.0, 1.0);
            const Rgb c = mix(shade, lit, smoothstep(0.15, 0.75, light));
            cv.over(x, y, scale(c, 1 + 0.03 * fine_noise(x, y, 43)), a * opacity);
        }
    });
}

// ---- lettering ----

struct Mask {
    int w = 0, h = 0;
    std::vector<double> a;
    double get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : a[size_t(y) * w + x]; }
};

// Text as a coverage mask, or an empty mask when the font is missing.
Mask text_mask(const std::string& font_path, int size, const char* text) {
    Mask m;
    TTF_Font* font = TTF_OpenFont(font_path.c_str(), size);
    if (!font) {
        std::fprintf(stderr, "intro art: cannot open %s: %s\n", font_path.c_str(), TTF_GetError());
        return m;
    }
    TTF_SetFontKerning(font, 1);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!s) return m;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return m;
    m.w = c->w;
    m.h = c->h;
    m.a.resize(size_t(m.w) * m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            m.a[size_t(y) * m.w + x] = static_cast<uint8_t*>(c->pixels)[y * c->pitch + x * 4 + 3] / 255.0;
    SDL_FreeSurface(c);
    return m;
}

// Bilinear read of a mask under a slant (italic shear), in picture pixels
// relative to the text's top-left corner.
double mask_at(const Mask& m, double x, double y, double slant) {
    const double u = x + (y - m.h) * slant - 0.5, v = y - 0.5;
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    return (m.get(x0, y0) * (1 - fx) + m.get(x0 + 1, y0) * fx) * (1 - fy) +
           (m.get(x0, y0 + 1) * (1 - fx) + m.get(x0 + 1, y0 + 1) * fx) * fy;
}

// The letters grown by `radius` pixels: the outline around them.
Field dilated_title(const Mask& m, double left, double top, double slant, int radius, int x0, int x1, int y0, int y1) {
    Field raw, grown;
    for (int y = std::max(0, y0 - radius); y <= std::min(kH - 1, y1 + radius); ++y)
        for (int x = std::max(0, x0 - radius); x <= std::min(kW - 1, x1 + radius); ++x)
            raw.at(x, y) = mask_at(m, x + 0.5 - left, y + 0.5 - top, slant);
    each_row([&](int y) {
        if (y < y0 || y > y1) return;
        for (int x = x0; x <= x1; ++x) {
            double best = 0;
            for (int j = -radius; j <= radius; ++j)
                for (int i = -radius; i <= radius; ++i) {
                    const double d = std::sqrt(double(i * i + j * j));
                    if (d > radius + 0.5) continue;
                    // the disc's own edge is soft too
                    best = std::max(best, raw.get(x + i, y + j) * std::min(1.0, radius + 0.5 - d + 0.5));
                }
            grown.at(x, y) = best;
        }
    });
    return grown;
}

void paint_title(Canvas& cv, const std::string& fonts_dir, double left, double top) {
    const Mask title = text_mask(fonts_dir + "Montserrat-Black.otf", 230, "DUSTLAP");
    if (title.w == 0) return;
    const double slant = 0.18;
    const int pad = 60;
    const int x0 = std::max(0, int(left) - pad), x1 = std::min(kW - 1, int(left) + title.w + pad + 40);
    const int y0 = std::max(0, int(top) - pad), y1 = std::min(kH - 1, int(top) + title.h + pad);
    // soft drop shadow
    Field shadow;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) shadow.at(x, y) = mask_at(title, x - left - 16, y - top - 20, slant);
    blur(shadow, 9);
    for (int y = y0 - 30; y <= std::min(kH - 1, y1 + 30); ++y)
        for (int x = std::max(0, x0 - 30); x <= std::min(kW - 1, x1 + 30); ++x)
            if (y >= 0) cv.darken(x, y, 0.65 * shadow.get(x, y));

    const Rgb top_col{255, 236, 120}, mid_col{255, 170, 50}, bottom_col{214, 70, 30}, outline{38, 22, 14};
    const Field rim_field = dilated_title(title, left, top, slant, 8, x0, x1, y0, y1);
    each_row([&](int y) {
        if (y < y0 || y > y1) return;
        for (int x = x0; x <= x1; ++x) {
            // 3x3 supersampling of the shapes for clean edges
            double fill = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    fill += mask_at(title, x - left + (i + 0.5) / 3, y - top + (j + 0.5) / 3, slant);
            fill /= 9;
            const double rim = rim_field.get(x, y);
            if (rim <= 0) continue;
            cv.over(x, y, outline, std::min(1.0, rim * 1.3));
            if (fill <= 0) continue;
            const double sy = y - top, sx = x - left;
            const double t = std::clamp((sy - title.h * 0.22) / (title.h * 0.6), 0.0, 1.0);
            Rgb c = t < 0.5 ? mix(top_col, mid_col, t * 2) : mix(mid_col, bottom_col, (t - 0.5) * 2);
            // bevel: the slope of the letter shape towards the sun brightens
            const double slope = mask_at(title, sx - 2, sy - 2, slant) - mask_at(title, sx + 2, sy + 2, slant);
            c = slope > 0 ? mix(c, Rgb{255, 252, 230}, std::min(1.0, slope * 0.9))
                          : mix(c, Rgb{120, 36, 16}, std::min(1.0, -slope * 0.7));
            // a glossy band across the upper half
            c = mix(c, Rgb{255, 250, 220}, 0.18 * (1 - smoothstep(0.0, 0.08, std::fabs(t - 0.18))));
            // worn, dusty paint
            c = scale(c, 1 - 0.10 * std::max(0.0, fbm(sx, sy, 10, 61, 3)));
            cv.over(x, y, c, fill);
        }
    });

    const Mask sub = text_mask(fonts_dir + "Montserrat-SemiBoldItalic.otf", 46, "TWO-PLAYER  RALLY  RACING");
    if (sub.w == 0) return;
    const double sl = left + title.w / 2.0 - sub.w / 2.0 + 10, st = top + title.h - 14;
    for (int y = std::max(0, int(st) - 10); y < std::min(kH, int(st) + sub.h + 10); ++y)
        for (int x = std::max(0, int(sl) - 10); x < std::min(kW, int(sl) + sub.w + 10); ++x) {
            cv.darken(x, y, 0.7 * mask_at(sub, x - sl - 3, y - st - 4, 0));
            double a = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) a += mask_at(sub, x - sl + i * 0.5 + 0.25, y - st + j * 0.5 + 0.25, 0);
            cv.over(x, y, Rgb{250, 244, 228}, a / 4);
        }
}

// Darker corners keep the eye on the cars.
void vignette(Canvas& cv) {
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) {
            const double dx = (x - kW * 0.55) / (kW * 0.62), dy = (y - kH * 0.5) / (kH * 0.62);
            cv.darken(x, y, 0.42 * smoothstep(0.55, 1.35, std::sqrt(dx * dx + dy * dy)));
        }
    });
}

// Warm light from the sun and a touch of haze.
void grade(Canvas& cv) {
    each_row([&](int y) {
        for (int x = 0; x < kW; ++x) {
            Rgb& p = cv.at(x, y);
            const double warm = 1 - (x + y) / double(kW + kH);
            p = {p.r * (1 + 0.06 * warm), p.g * (1 + 0.03 * warm), p.b * (1 - 0.03 * warm)};
        }
    });
}

bool make_intro_art(const AssetContext& ctx) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        std::fprintf(stderr, "intro art: %s\n", TTF_GetError());
        return false;
    }
    Course course;
    CourseFields fields;
    SceneCorner corner;
    std::string error;
    const std::string course_path = ctx.source_dir + "/tracks/" + kSceneCourse;
    if (!load_course(course_path, course, fields, error)) {
        std::fprintf(stderr, "intro art: %s: %s\n", course_path.c_str(), error.c_str());
        return false;
    }
    if (!find_scene_corner(course, corner)) {
        std::fprintf(stderr, "intro art: %s: corner %d is not a right-hand bend\n", course_path.c_str(), kSceneCorner);
        return false;
    }
    bend.r = corner.radius * kSceneScale;
    bend.half = corner.half_width * kSceneScale;
    bend.x = kSceneMidX - bend.r * std::cos(kSceneMidAngle);
    bend.y = kSceneMidY - bend.r * std::sin(kSceneMidAngle);
    Canvas cv;
    paint_ground(cv, *make_track_painter(course, fields), corner);

    Sprite red, blue;
    red.rgba = car_art::draw_car(car_art::kRedCar);
    red.w = car_art::kWidth;
    red.h = car_art::kHeight;
    blue.rgba = car_art::draw_car(car_art::kBlueCar);
    blue.w = car_art::kWidth;
    blue.h = car_art::kHeight;
    const CarPlace lead{1, -1.70, 45, 0.42, 250};
    const CarPlace chase{2, -2.02, -25, 0.50, 250};

    paint_tyre_marks(cv, lead);
    paint_tyre_marks(cv, chase);

    const Placement lead_p = place(lead, red), chase_p = place(chase, blue);
    Dust dust, veil;
    add_dust(dust, lead, lead_p, 71, 1.0);
    add_dust(dust, chase, chase_p, 72, 0.9);
    // the chaser drives into the leader's cloud: a veil of it over the blue car
    add_dust(veil, lead, lead_p, 73, 0.3);
    paint_dust_shadow(cv, dust);

    paint_car_shadow(cv, blue, chase_p);
    paint_car(cv, blue, chase_p);
    paint_car_shadow(cv, red, lead_p);
    paint_car(cv, red, lead_p);

    paint_dust(cv, dust, 0.92);
    paint_dust(cv, veil, 0.6);

    paint_title(cv, ctx.game_dir + "/art/fonts/", 760, 740);
    grade(cv);
    vignette(cv);

    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
        // a little dither so the smooth dust and shadows do not band
        const double d = fine_noise(static_cast<int32_t>(i % kW), static_cast<int32_t>(i / kW), 99) * 0.5;
        const Rgb& p = cv.px[i];
        rgba[i * 4 + 0] = static_cast<uint8_t>(std::clamp(p.r + d + 0.5, 0.0, 255.0));
        rgba[i * 4 + 1] = static_cast<uint8_t>(std::clamp(p.g + d + 0.5, 0.0, 255.0));
        rgba[i * 4 + 2] = static_cast<uint8_t>(std::clamp(p.b + d + 0.5, 0.0, 255.0));
        rgba[i * 4 + 3] = 255;
    }
    return car_art::save_png(ctx.game_dir + "/art/intro.png", rgba, kW, kH);
}

}  // namespace

DUSTLAP_ASSET_JOB("intro_art", 3, make_intro_art);
