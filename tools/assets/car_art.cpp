// The two car sprites, drawn from signed-distance shapes so every edge is
// anti-aliased: top-down rally cars, nose up, on a transparent background,
// large enough that the game's area filter has detail to average.
#include "car_art.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_job.h"
#include "report/memory_stream.h"

namespace car_art {

const CarLook kRedCar = {{220, 70, 70}, {255, 214, 110}};
const CarLook kBlueCar = {{80, 130, 230}, {235, 244, 255}};

}  // namespace car_art

namespace {

using car_art::CarLook;
using car_art::Rgb;

constexpr int kW = car_art::kWidth, kH = car_art::kHeight;
constexpr double kCx = kW / 2.0;

// Only the upper end is capped, so f must not be negative.
Rgb scale(Rgb c, double f) {
    return {std::min(255.0, c.r * f), std::min(255.0, c.g * f), std::min(255.0, c.b * f)};
}

// Premultiplied float canvas.
struct Canvas {
    std::vector<double> px = std::vector<double>(size_t(kW) * kH * 4, 0.0);
    // Lays a colour with opacity a over what the pixel already holds, so the order of calls is the
    // order of painting. Colours are stored multiplied by alpha: red 220 at a = 0.5 on an empty
    // pixel is kept as 110 with alpha 0.5, and draw_car divides it back to 220 at the end.
    void over(int x, int y, Rgb c, double a) {
        if (a <= 0) return;
        double* p = &px[(size_t(y) * kW + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
};

// Turns a signed distance in pixels, negative inside the shape, into the covered share of a pixel.
// The ramp is one pixel wide and centred on the edge: -0.5 gives 1, 0 gives 0.5, 0.25 gives 0.25,
// and 0.5 or more gives 0.
double coverage(double sd) {
    return std::clamp(0.5 - sd, 0.0, 1.0);
}

// hx and hy are half sizes with the rounding included, so r must not exceed either. The box is
// shrunk by r, the distance to it is measured, and r is taken off again. For a 17 x 35 wheel with
// r = 7, a point 17 right of the centre has qx = 17 - 10 = 7, and 7 - 7 = 0 puts it on the edge.
double sd_round_box(double x, double y, double cx, double cy, double hx, double hy, double r) {
    const double qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Exact only on the outline and at the ends of the shorter axis. Beyond the long tip it reads low:
// for a 20 x 10 headlight, 2 px past the tip gives (22 / 20 - 1) * 10 = 1, so that edge is softer.
double sd_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
}

// A trapezoid symmetric about the car's axis: half width hw_top at y_top and
// hw_bottom at y_bottom, corners rounded by r.
double sd_trapezoid(double x, double y, double y_top, double hw_top, double y_bottom, double hw_bottom, double r) {
    // The clamp holds the end widths above and below the shape; y_top and y_bottom must differ. At
    // y = 177 the windscreen has t = 0.5, so its half width is 58, less the radius 6.
    const double t = std::clamp((y - y_top) / (y_bottom - y_top), 0.0, 1.0);
    const double hw = hw_top + (hw_bottom - hw_top) * t - r;
    const double slope = (hw_bottom - hw_top) / (y_bottom - y_top);
    // The horizontal gap to a slanted side is longer than the perpendicular one, and this divisor
    // corrects it.
    const double side = (std::fabs(x - kCx) - hw) / std::sqrt(1 + slope * slope);
    const double vert = std::max(y_top + r - y, y - (y_bottom - r));
    const double ox = std::max(side, 0.0), oy = std::max(vert, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(side, vert), 0.0) - r;
}

// The body's half width narrows towards the nose.
double body_half_width(double y) {
    // From y = 150 down to the tail t is 0 and the half width stays 86. At y = 80, t is 0.5 and it
    // is 86 - 9 * 0.25 = 83.75.
    const double t = std::max(0.0, (150.0 - y) / 140.0);
    return 86.0 - 9.0 * t * t;
}

// A rounded box from y = 16 to 428 whose half width is taken afresh on each row. The taper's slope
// is ignored, which makes the distance approximate near the nose.
double sd_body(double x, double y) {
    const double hx = body_half_width(y);
    const double r = 44;
    const double qx = std::fabs(x - kCx) - (hx - r), qy = std::fabs(y - 222) - (206 - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

}  // namespace

// Paints every layer of one pixel before going on to the next, from back to front, so moving a
// call changes what covers what.
std::vector<uint8_t> car_art::draw_car(const CarLook& look) {
    Canvas cv;
    const Rgb tyre{24, 24, 26}, tread{44, 44, 48}, glass{28, 36, 50}, glass_hi{86, 110, 138};
    const Rgb trim = scale(look.body, 0.52), roof = scale(look.body, 1.1);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Shapes are sampled at the pixel's centre, which is what coverage's half-pixel ramp
            // expects.
            const double px = x + 0.5, py = y + 0.5;
            // wheels, half under the body
            for (double wy : {118.0, 330.0})
                for (double wx : {29.0, 191.0}) {
                    const double sd = sd_round_box(px, py, wx, wy, 17, 35, 7);
                    cv.over(x, y, tyre, coverage(sd));
                    // tread blocks on the outer half
                    if (sd < -3 && std::fmod(py + 400, 10.0) < 5) cv.over(x, y, tread, coverage(sd + 3));
                }
            // mirrors
            for (double mx : {22.0, 198.0}) cv.over(x, y, trim, coverage(sd_round_box(px, py, mx, 196, 9, 6, 3)));

            const double body = sd_body(px, py);
            // Outside the body the pixel is finished with just wheels and mirrors; the details
            // below are never drawn beyond its outline.
            const double body_cov = coverage(body);
            if (body_cov <= 0) continue;
            // rounded shading across the car
            const double across = (px - kCx) / body_half_width(py);
            // Brightness follows a parabola from 1.08 on the axis down to 0.82 at either side.
            cv.over(x, y, scale(look.body, 0.82 + 0.26 * (1 - across * across)), body_cov);
            // darker trim band along the edge
            cv.over(x, y, trim, body_cov * coverage(-body - 9));
            // roof panel
            cv.over(x, y, roof, coverage(sd_round_box(px, py, kCx, 254, 54, 50, 14)));
            // racing stripes, stopping short of the trim
            const double inner = coverage(body + 10);
            // The stripe boxes reach past both ends of the body, so inner alone decides where they
            // stop, about 10 px inside the outline.
            for (double sx : {98.5, 121.5})
                cv.over(x, y, look.stripe, inner * coverage(sd_round_box(px, py, sx, 222, 6.5, 230, 0)));
            // windscreen with a highlight streak, and the rear window
            const double screen = sd_trapezoid(px, py, 150, 64, 204, 52, 6);
            cv.over(x, y, glass, coverage(screen));
            // A slanted band crossing the axis at y = 176; coverage(screen + 5) keeps it 5 px
            // inside the glass.
            const double streak = std::fabs((px - kCx) * 0.55 + (py - 176)) - 5;
            cv.over(x, y, glass_hi, coverage(screen + 5) * coverage(streak) * 0.7);
            cv.over(x, y, glass, coverage(sd_trapezoid(px, py, 304, 48, 338, 56, 5)));
            // bonnet vents and the grille
            for (double vx : {70.0, 150.0}) cv.over(x, y, trim, coverage(sd_round_box(px, py, vx, 100, 10, 18, 4)));
            cv.over(x, y, Rgb{36, 36, 40}, coverage(sd_round_box(px, py, kCx, 22, 30, 5, 3)));
            // headlights, bright core
            for (double hx : {58.0, 162.0}) {
                cv.over(x, y, Rgb{250, 246, 220}, coverage(sd_ellipse(px, py, hx, 32, 20, 10)));
                cv.over(x, y, Rgb{255, 255, 255}, coverage(sd_ellipse(px, py, hx, 31, 10, 5)));
            }
            // spoiler and tail lights
            cv.over(x, y, trim, coverage(sd_round_box(px, py, kCx, 398, 78, 7, 3)));
            for (double tx : {56.0, 164.0}) {
                cv.over(x, y, Rgb{120, 8, 8}, coverage(sd_round_box(px, py, tx, 420, 24, 7, 3)));
                cv.over(x, y, Rgb{255, 50, 40}, coverage(sd_round_box(px, py, tx, 420, 20, 4, 2)));
            }
        }
    }
    std::vector<uint8_t> rgba(size_t(kW) * kH * 4);
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
        // The output holds straight alpha, so colour is divided by alpha, and an untouched pixel
        // is written as zeros to avoid dividing by zero. Adding 0.5 makes the truncating cast
        // round to nearest.
        const double a = cv.px[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            rgba[i * 4 + c] = a > 0 ? static_cast<uint8_t>(std::clamp(cv.px[i * 4 + c] / a + 0.5, 0.0, 255.0)) : 0;
        rgba[i * 4 + 3] = static_cast<uint8_t>(std::clamp(a * 255 + 0.5, 0.0, 255.0));
    }
    return rgba;
}

bool car_art::save_png(const std::string& path, std::vector<uint8_t>& rgba, int width, int height) {
    // The surface uses rgba's memory without copying it, so the vector must hold width * height *
    // 4 bytes and stay unchanged in size until the surface is freed.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    std::vector<uint8_t> png;
    bool ok = encode_png(s, png);
    SDL_FreeSurface(s);
    if (!ok) {
        std::fprintf(stderr, "cannot encode %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    return write_file_atomic(path, png.data(), png.size());
}

namespace {

bool make_car_art(const AssetContext& ctx) {
    const std::string dir = ctx.game_dir + "/art/";
    if (!ensure_dir(dir)) return false;
    struct Job {
        const char* file;
        CarLook look;
    };
    const Job jobs[] = {
        {"red4.png", car_art::kRedCar},
        {"blue4.png", car_art::kBlueCar},
    };
    bool ok = true;
    for (const Job& j : jobs) {
        std::vector<uint8_t> rgba = car_art::draw_car(j.look);
        // save_png stands left of && so that the second car is still written after the first one
        // fails.
        ok = car_art::save_png(dir + j.file, rgba, kW, kH) && ok;
    }
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("car_art", 2, make_car_art);
