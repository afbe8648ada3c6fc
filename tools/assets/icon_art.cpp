// The game's icon: the red car drifting through a corner on a dirt tile,
// throwing up dust, at every size the desktop's hicolor theme asks for. Each
// size is drawn afresh on a supersampled canvas and averaged down, so the
// small ones stay sharp; the shapes are bold enough to read at 16 pixels.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "asset_job.h"
#include "car_art.h"

namespace {

using car_art::Rgb;

constexpr double kPi = 3.14159265358979323846;

// Premultiplied colour of one canvas pixel.
struct Px {
    double r = 0, g = 0, b = 0, a = 0;
};

void over(Px& p, Rgb c, double a) {
    if (a <= 0) return;
    a = std::min(a, 1.0);
    p.r = c.r * a + p.r * (1 - a);
    p.g = c.g * a + p.g * (1 - a);
    p.b = c.b * a + p.b * (1 - a);
    p.a = a + p.a * (1 - a);
}

void over(Px& p, const Px& top) {
    p.r = top.r + p.r * (1 - top.a);
    p.g = top.g + p.g * (1 - top.a);
    p.b = top.b + p.b * (1 - top.a);
    p.a = top.a + p.a * (1 - top.a);
}

// Everything below is in tile units, 0..1 across the icon; px is one canvas
// pixel in those units, for anti-aliased edges.
double cover(double sd, double px) {
    return std::clamp(0.5 - sd / px, 0.0, 1.0);
}

double sd_round_square(double x, double y, double lo, double hi, double r) {
    const double c = (lo + hi) / 2, h = (hi - lo) / 2;
    const double qx = std::fabs(x - c) - (h - r), qy = std::fabs(y - c) - (h - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double sd_segment(double x, double y, double ax, double ay, double bx, double by, double* t_out) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    if (t_out) *t_out = t;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The car sprite placed on the tile: centre, heading (radians clockwise from
// nose-up) and length; it is half as wide as long, like the sprite.
struct Placement {
    double cx = 0.55, cy = 0.45, heading = 50 * kPi / 180, length = 0.64;
};

// A tile point expressed in the car's own frame: across (right of the nose)
// and along (towards the tail), in tile units.
void to_car(const Placement& pl, double x, double y, double& across, double& along) {
    const double dx = x - pl.cx, dy = y - pl.cy;
    const double s = std::sin(pl.heading), c = std::cos(pl.heading);
    across = dx * c + dy * s;
    along = -(dx * s - dy * c);
}

void from_car(const Placement& pl, double across, double along, double& x, double& y) {
    const double s = std::sin(pl.heading), c = std::cos(pl.heading);
    x = pl.cx + across * c - along * s;
    y = pl.cy + across * s + along * c;
}

// Bilinear sample of the premultiplied car at a tile point.
Px sample_car(const std::vector<Px>& car, const Placement& pl, double x, double y) {
    double across, along;
    to_car(pl, x, y, across, along);
    const double u = (across / (pl.length / 2) + 0.5) * car_art::kWidth - 0.5;
    const double v = (along / pl.length + 0.5) * car_art::kHeight - 0.5;
    const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    Px out;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int sx = x0 + i, sy = y0 + j;
            if (sx < 0 || sy < 0 || sx >= car_art::kWidth || sy >= car_art::kHeight) continue;
            const double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const Px& p = car[size_t(sy) * car_art::kWidth + sx];
            out.r += p.r * w;
            out.g += p.g * w;
            out.b += p.b * w;
            out.a += p.a * w;
        }
    return out;
}

std::vector<Px> premultiplied_car() {
    const std::vector<uint8_t> rgba = car_art::draw_car(car_art::kRedCar);
    std::vector<Px> car(size_t(car_art::kWidth) * car_art::kHeight);
    for (size_t i = 0; i < car.size(); ++i) {
        const double a = rgba[i * 4 + 3] / 255.0;
        car[i] = {rgba[i * 4] * a, rgba[i * 4 + 1] * a, rgba[i * 4 + 2] * a, a};
    }
    return car;
}

struct Puff {
    double x, y, r, alpha;
};

// One canvas pixel of the icon at tile point (x, y).
Px icon_pixel(const std::vector<Px>& car, double x, double y, double px, bool small) {
    // at the smallest sizes the car fills more of the tile, so it stays a car
    static const Placement large, enlarged{0.54, 0.46, 50 * kPi / 180, 0.74};
    const Placement& pl = small ? enlarged : large;
    Px p;
    const double tile = sd_round_square(x, y, 0.02, 0.98, 0.2);
    const double tile_cov = cover(tile, px);
    if (tile_cov <= 0) return p;

    // dirt, lighter at the top, with a darker rim that keeps the tile apart
    // from any panel colour
    const double shade = 1.05 - 0.25 * y;
    over(p, Rgb{214 * shade, 160 * shade, 96 * shade}, 1);
    const double rim = std::max(0.035, 1.2 * px);
    over(p, Rgb{110, 66, 32}, 1 - cover(tile + rim, px));

    // skid marks from the rear wheels: the car came up from below and is
    // turning right with its tail slid out, so the marks run back down,
    // bending from the way it moves now to the way it came
    if (!small) {
        for (double side : {-1.0, 1.0}) {
            double wx, wy;
            from_car(pl, side * 0.118, 0.17, wx, wy);
            const double cx = wx - 0.08, cy = wy + 0.2, ex = cx + 0.01, ey = cy + 0.36;
            double best = 1e9, best_t = 0, lx = wx, ly = wy;
            constexpr int kPieces = 10;
            for (int k = 1; k <= kPieces; ++k) {
                const double t = double(k) / kPieces, u = 1 - t;
                const double qx = u * u * wx + 2 * u * t * cx + t * t * ex;
                const double qy = u * u * wy + 2 * u * t * cy + t * t * ey;
                double st;
                const double d = sd_segment(x, y, lx, ly, qx, qy, &st);
                if (d < best) best = d, best_t = (k - 1 + st) / kPieces;
                lx = qx, ly = qy;
            }
            over(p, Rgb{92, 56, 28}, cover(best - 0.024, px) * 0.8 * (1 - 0.6 * best_t));
        }
    }

    // dust thrown out past the sliding tail, biggest and faintest furthest back
    static const Puff puffs[] = {
        {0.30, 0.53, 0.08, 0.90}, {0.19, 0.60, 0.11, 0.85}, {0.08, 0.68, 0.12, 0.70},
        {0.20, 0.76, 0.10, 0.60}, {0.07, 0.86, 0.13, 0.50},
    };
    for (const Puff& f : puffs) {
        const double d = std::hypot(x - f.x, y - f.y) - f.r;
        // soft outside, a firm core: reads as a cloud, not a disc
        const double soft = std::clamp(0.5 - d / std::max(px, 0.2 * f.r), 0.0, 1.0);
        over(p, Rgb{246, 232, 200}, soft * f.alpha);
    }

    // a shadow under the car, down and to the right, then the car itself
    const Px shadow = sample_car(car, pl, x - 0.025, y - 0.035);
    over(p, Rgb{40, 22, 10}, shadow.a * 0.55);
    over(p, sample_car(car, pl, x, y));

    p.r *= tile_cov;
    p.g *= tile_cov;
    p.b *= tile_cov;
    p.a *= tile_cov;
    return p;
}

std::vector<uint8_t> draw_icon(const std::vector<Px>& car, int size) {
    const int ss = std::max(4, 1024 / size);
    const int big = size * ss;
    const double px = 1.0 / big;
    // the skid marks would only muddy the smallest sizes
    const bool small = size < 32;
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Px sum;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    const Px p = icon_pixel(car, ((x * ss + i) + 0.5) * px, ((y * ss + j) + 0.5) * px, px, small);
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                }
            const double n = double(ss) * ss;
            const double a = sum.a / n;
            uint8_t* o = &rgba[(size_t(y) * size + x) * 4];
            const double rgb[3] = {sum.r, sum.g, sum.b};
            for (int c = 0; c < 3; ++c)
                o[c] = a > 0 ? static_cast<uint8_t>(std::clamp(rgb[c] / n / a + 0.5, 0.0, 255.0)) : 0;
            o[3] = static_cast<uint8_t>(std::clamp(a * 255 + 0.5, 0.0, 255.0));
        }
    return rgba;
}

bool make_icons(const AssetContext& ctx) {
    const std::string dir = ctx.game_dir + "/icons/";
    if (!ensure_dir(dir)) return false;
    const std::vector<Px> car = premultiplied_car();
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::vector<uint8_t> rgba = draw_icon(car, size);
        ok = car_art::save_png(dir + "dustlap-" + std::to_string(size) + ".png", rgba, size, size) && ok;
    }
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("icon", 3, make_icons);
