// Draws the picture shown beside each track (image view, menu thumbnails,
// report): the same grid as the .trk file, painted with texture and soft
// edges instead of flat cells.
#include <SDL.h>
#include <SDL_image.h>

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
#include "track/surface.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

uint32_t hash2(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// -1..1 per pixel
double fine_noise(int32_t x, int32_t y, uint32_t seed) {
    return (hash2(x, y, seed) & 0xffff) / 32767.5 - 1.0;
}

// Smooth value noise in -1..1 with cells of `size` pixels.
double smooth_noise(double x, double y, double size, uint32_t seed) {
    double fx = x / size, fy = y / size;
    int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    double a = fine_noise(ix, iy, seed), b = fine_noise(ix + 1, iy, seed);
    double c = fine_noise(ix, iy + 1, seed), d = fine_noise(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

struct Rgb {
    double r, g, b;
};
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

uint8_t to_byte(double v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
}

// Per-cell share of paved ground (road and kerb), blurred over a few cells:
// the picture's soft road edges and shadows come from it.
std::vector<float> blurred_mask(const Track& t, int radius) {
    const int w = t.width, h = t.height;
    std::vector<float> m(static_cast<size_t>(w) * h), tmp(m.size());
    for (size_t i = 0; i < m.size(); ++i) {
        uint8_t c = t.cells[i];
        m[i] = (is_road(c) || c == 'r' || c == 'w') ? 1.0f : 0.0f;
    }
    if (radius == 0) return m;
    // two box passes
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                float s = 0;
                int n = 0;
                for (int d = -radius; d <= radius; ++d) {
                    int x = std::clamp(c + d, 0, w - 1);
                    s += m[static_cast<size_t>(r) * w + x];
                    ++n;
                }
                tmp[static_cast<size_t>(r) * w + c] = s / n;
            }
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                float s = 0;
                int n = 0;
                for (int d = -radius; d <= radius; ++d) {
                    int y = std::clamp(r + d, 0, h - 1);
                    s += tmp[static_cast<size_t>(y) * w + c];
                    ++n;
                }
                m[static_cast<size_t>(r) * w + c] = s / n;
            }
    }
    return m;
}

// Bilinear read of a per-cell field at a position in cells.
double sample(const std::vector<float>& f, const Track& t, double x, double y) {
    x -= 0.5;
    y -= 0.5;
    int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, t.width - 1);
    int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, t.height - 1);
    int x1 = std::min(x0 + 1, t.width - 1), y1 = std::min(y0 + 1, t.height - 1);
    double tx = std::clamp(x - x0, 0.0, 1.0), ty = std::clamp(y - y0, 0.0, 1.0);
    auto at = [&](int c, int r) { return static_cast<double>(f[static_cast<size_t>(r) * t.width + c]); };
    double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
    double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

// Whole pixels per cell, 8 to 24, aiming at about 2400 pixels on the longer
// side (sharp in the image view, cheap to load for thumbnails) and never more
// than 4096. Only a grid over 512 cells long drops below 8.
int pixels_per_cell(const Track& t) {
    const int longer = std::max(t.width, t.height);
    int k = std::clamp(2400 / longer, 8, 24);
    return std::max(1, std::min(k, 4096 / longer));
}

bool draw_track_picture(const Track& t, const std::string& png_path) {
    const int k = pixels_per_cell(t);
    const int pw = t.width * k, ph = t.height * k;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surf) {
        std::fprintf(stderr, "track picture %s: %s\n", png_path.c_str(), SDL_GetError());
        return false;
    }
    const std::vector<float> sharp = blurred_mask(t, 0);
    const std::vector<float> soft = blurred_mask(t, 2);
    const Rgb asphalt{66, 66, 71}, grass_a{38, 104, 44}, grass_b{58, 122, 50}, dirt{96, 88, 62};
    const Rgb red{196, 42, 40}, white{232, 232, 228}, barrier{170, 170, 210};
    for (int py = 0; py < ph; ++py) {
        uint8_t* row = static_cast<uint8_t*>(surf->pixels) + static_cast<size_t>(py) * surf->pitch;
        for (int px = 0; px < pw; ++px) {
            const double cx = (px + 0.5) / k, cy = (py + 0.5) / k;
            const int col = px / k, r = py / k;
            const uint8_t cell = cell_at(t, col, r);
            const double paved = std::clamp((sample(sharp, t, cx, cy) - 0.5) * 1.6 + 0.5, 0.0, 1.0);
            const double near = sample(soft, t, cx, cy);

            // grass: broad patches, fine blades, a worn dirt fringe beside the road
            double g = smooth_noise(px, py, 9.0 * k, 11) * 0.5 + 0.5;
            Rgb ground = mix(grass_a, grass_b, g);
            ground = mix(ground, dirt, std::clamp(near * 1.4 - 0.15, 0.0, 0.55) * (1 - paved));
            ground = scale(ground, 1.0 + 0.08 * fine_noise(px, py, 3) + 0.05 * smooth_noise(px, py, 2.0 * k, 5));

            Rgb top;
            if (cell == 'r' || cell == 'w') {
                top = cell == 'r' ? red : white;
                top = scale(top, 1.0 + 0.04 * fine_noise(px, py, 7));
            } else if (cell == 'b') {
                top = scale(barrier, 1.0 + 0.05 * fine_noise(px, py, 8));
            } else if (cell == '!') {
                const int blocks = k >= 9 ? 3 : 2;
                const int bx = (px % k) * blocks / k, by = (py % k) * blocks / k;
                top = ((bx + by) % 2 == 0) ? Rgb{24, 24, 24} : Rgb{240, 240, 240};
            } else {
                // asphalt with fine grain, darker towards the edges (soft shading)
                double grain = 0.07 * fine_noise(px, py, 1) + 0.04 * smooth_noise(px, py, 1.5 * k, 2);
                top = scale(asphalt, (0.84 + 0.16 * near) * (1.0 + grain));
                if (cell == '*') {
                    // start box outline
                    int ex = px % k, ey = py % k;
                    if (ex == 0 || ey == 0 || ex == k - 1 || ey == k - 1) top = white;
                }
            }
            const bool paved_cell = is_road(cell) || cell == 'r' || cell == 'w' || cell == 'b';
            Rgb out = paved_cell ? mix(ground, top, std::max(paved, 0.65)) : mix(ground, top, 0.0);
            if (!paved_cell && paved > 0) out = mix(out, scale(asphalt, 0.9), paved * 0.5);
            // a little shadow on the grass right beside the tarmac
            if (!paved_cell) out = scale(out, 1.0 - 0.18 * std::clamp(near * 2.0, 0.0, 1.0) * (1 - paved));
            uint8_t* p = row + static_cast<size_t>(px) * 4;
            p[0] = to_byte(out.r);
            p[1] = to_byte(out.g);
            p[2] = to_byte(out.b);
            p[3] = 255;
        }
    }
    const std::string tmp = png_path + ".tmp";
    bool ok = IMG_SavePNG(surf, tmp.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "track picture %s: %s\n", png_path.c_str(), IMG_GetError());
    SDL_FreeSurface(surf);
    std::error_code ec;
    if (ok) {
        fs::rename(tmp, png_path, ec);
        if (ec) {
            std::fprintf(stderr, "track picture %s: %s\n", png_path.c_str(), ec.message().c_str());
            ok = false;
        }
    }
    if (!ok) fs::remove(tmp, ec);
    return ok;
}

bool is_newer(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    auto ta = fs::last_write_time(a, ec1);
    auto tb = fs::last_write_time(b, ec2);
    return !ec1 && !ec2 && ta >= tb;
}

bool make_track_pictures(const AssetContext& ctx) {
    const fs::path dir = fs::path(ctx.game_dir) / "tracks";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return true;
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> todo;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".trk" || !entry.is_regular_file(ec)) continue;
        fs::path png = entry.path();
        png.replace_extension(".png");
        // redraw when the track or the tool changed since the picture was made
        if (is_newer(png, entry.path()) && (tool.empty() || is_newer(png, tool))) continue;
        todo.push_back(entry.path());
    }
    if (ec) return false;
    // one picture per thread: drawing and PNG compression are the slow part
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (size_t i = next++; i < todo.size(); i = next++) {
            Track t;
            fs::path png = todo[i];
            png.replace_extension(".png");
            if (!load_track(todo[i].string(), t)) {
                std::fprintf(stderr, "track picture: cannot load %s\n", todo[i].string().c_str());
                ok = false;
            } else if (!draw_track_picture(t, png.string())) {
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
