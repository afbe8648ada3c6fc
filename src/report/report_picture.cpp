/*
 * Makes the small JPEG that one report entry shows, from a track's picture file and a recorded
 * lap. make_entry_picture runs the steps in a fixed order: read the ghost and the track size, load
 * the picture, shrink it, flatten it, draw the line, encode. Drawing comes after shrinking so that
 * the line's thickness suits the final size, and flattening is needed because JPEG holds no
 * transparency. Trouble with the ghost or the track file costs only the line, while trouble with
 * the picture or the encoder costs the whole picture. The steps pass an RgbaImage with unpadded
 * rows, and SDL surfaces are used only at the two ends.
 */
#include "report/report_picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/png_size.h"
#include "base/regular_file.h"
#include "report/memory_stream.h"

namespace {

constexpr size_t TRACE_CHUNK_SAMPLES = 4096;
constexpr uint8_t LINE_R = 220, LINE_G = 30, LINE_B = 30;

// A coordinate that is not a finite float cannot be drawn, and narrowing it
// would be undefined.
bool usable_coordinate(double v) {
    // A finite double can still be too large: 1e39 is beyond FLT_MAX, about 3.4e38.
    return std::isfinite(v) && std::fabs(v) <= FLT_MAX;
}

// Moves old towards colour by the share c, which must lie in 0..1 so that the result fits a byte.
// From 100 towards 220 with c = 0.25 gives 130.
uint8_t blend(uint8_t old, uint8_t colour, double c) {
    return static_cast<uint8_t>(std::lround((static_cast<double>(colour) - old) * c + old));
}

// Stamps the positions prev + (k/n)(cur - prev), k = 0..n, that can reach the
// picture. Positions far outside it change no pixel, so only the part of the
// segment near the picture is walked: a wild sample then costs nothing.
void stamp_segment(RgbaImage& img, double px, double py, double cx, double cy, double radius) {
    double dx = cx - px, dy = cy - py;
    // Steps are at most one pixel long: an offset of (3, 4) has length 5 and gets n = 5. The
    // minimum of 1 keeps the division by n valid when both points coincide.
    double n = std::max(1.0, std::ceil(std::hypot(dx, dy)));
    if (!std::isfinite(n)) return;
    // A disc colours pixels whose centres are less than radius + 0.5 away, so a border of radius +
    // 2 loses nothing visible.
    double margin = radius + 2.0;
    double t0 = 0.0, t1 = 1.0;
    auto clip = [&](double p, double q) {  // Liang-Barsky: keep t where p*t <= q
        // The segment runs parallel to this edge, so it is inside or outside for its whole length.
        if (p == 0.0) return q >= 0.0;
        double t = q / p;
        // A negative p means the segment is entering across this edge and raises t0; a positive
        // one means it is leaving and lowers t1. With radius 2, px = -50 and dx = 100, the left
        // edge gives t = -46 / -100, so t0 becomes 0.46.
        if (p < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!clip(-dx, px + margin) || !clip(dx, img.width + margin - px) || !clip(-dy, py + margin) ||
        !clip(dy, img.height + margin - py))
        return;
    // One spare step at each end absorbs rounding. Counting in whole k keeps the stamps at the
    // positions an unclipped walk would use.
    double kmin = std::max(0.0, std::floor(t0 * n) - 1.0);
    double kmax = std::min(n, std::ceil(t1 * n) + 1.0);
    // Within the margin box consecutive stamps are at most one pixel apart, so
    // this bound is never reached by a segment that is actually drawn.
    double limit = 4.0 * (img.width + img.height + 4.0 * margin) + 8.0;
    int64_t count = static_cast<int64_t>(std::min(kmax - kmin, limit));
    for (int64_t i = 0; i <= count; ++i) {
        double t = (kmin + static_cast<double>(i)) / n;
        stamp_disc(img, px + t * dx, py + t * dy, radius);
    }
}

}  // namespace

std::vector<GhostPoint> read_ghost_points(const std::string& path) {
    std::vector<GhostPoint> points;
    TraceHeader header;
    std::FILE* f = open_trace(path, header);
    if (!f) return points;
    uint32_t count = header.count;
    if (count == 0 || count > REPORT_MAX_GHOST_SAMPLES) {
        std::fclose(f);
        return points;
    }
    // Read in chunks rather than trusting the count for one allocation: a short
    // file keeps what it holds.
    std::vector<CarState> chunk(TRACE_CHUNK_SAMPLES);
    uint32_t left = count;
    while (left > 0) {
        size_t want = std::min<size_t>(left, TRACE_CHUNK_SAMPLES);
        // fread counts whole samples, so a partial one at the end of the file is dropped.
        size_t got = std::fread(chunk.data(), sizeof(CarState), want, f);
        for (size_t i = 0; i < got; ++i) {
            double x = chunk[i].x, y = chunk[i].y;
            // Tested before the narrowing to float. A skipped sample leaves no gap, since
            // draw_ghost_line joins its neighbours directly.
            if (usable_coordinate(x) && usable_coordinate(y))
                points.push_back(GhostPoint{static_cast<float>(x), static_cast<float>(y)});
        }
        if (got < want) break;
        left -= static_cast<uint32_t>(got);
    }
    std::fclose(f);
    return points;
}

bool read_track_size(const std::string& path, int& width, int& height) {
    std::FILE* f = fopen_regular_file(path, "r");
    if (!f) return false;
    int w = 0, h = 0;
    // The outputs are assigned only after this holds, so a failure leaves the caller's values
    // alone.
    bool ok = std::fscanf(f, "%d %d", &w, &h) == 2 && w > 0 && h > 0;
    std::fclose(f);
    if (ok) {
        width = w;
        height = h;
    }
    return ok;
}

// Averages, for each target pixel, the block of source pixels it covers, with partly covered ones
// counted in full. Going from 5 columns to 2, the blocks are 0..2 and 2..4, so column 2 enters
// both. Both target sides must be positive and the source must not be empty.
RgbaImage box_downscale(const RgbaImage& src, int width, int height) {
    RgbaImage out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    // 64-bit sizes keep products such as j * h from overflowing an int.
    const int64_t w = src.width, h = src.height;
    for (int64_t j = 0; j < height; ++j) {
        int64_t y0 = j * h / height;
        // Rounded up and held within the source, yet at least one row past y0, so the area divided
        // by below is never zero.
        int64_t y1 = std::max(y0 + 1, std::min(h, ((j + 1) * h + height - 1) / height));
        for (int64_t i = 0; i < width; ++i) {
            int64_t x0 = i * w / width;
            int64_t x1 = std::max(x0 + 1, std::min(w, ((i + 1) * w + width - 1) / width));
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int64_t y = y0; y < y1; ++y) {
                const uint8_t* row = &src.pixels[static_cast<size_t>((y * w + x0) * 4)];
                for (int64_t x = x0; x < x1; ++x, row += 4)
                    for (int c = 0; c < 4; ++c) sum[c] += row[c];
            }
            uint64_t area = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
            uint8_t* dst = &out.pixels[static_cast<size_t>((j * width + i) * 4)];
            for (int c = 0; c < 4; ++c) dst[c] = static_cast<uint8_t>(sum[c] / area);
        }
    }
    return out;
}

RgbaImage fit_report_picture(const RgbaImage& src) {
    // A 1040 x 400 picture gives s = 0.5 and becomes 520 x 200. Both sides must be positive, as
    // load_rgba_picture ensures.
    double s = static_cast<double>(REPORT_PICTURE_MAX_SIDE) / std::max(src.width, src.height);
    if (s >= 1.0) return src;
    // A very thin picture would otherwise round to nothing: at 2000 x 1 the height comes out as
    // 0.26 and is kept at 1.
    int w = static_cast<int>(std::max(1L, std::lround(src.width * s)));
    int h = static_cast<int>(std::max(1L, std::lround(src.height * s)));
    return box_downscale(src, w, h);
}

void flatten_on_white(RgbaImage& img) {
    for (size_t p = 0; p + 3 < img.pixels.size(); p += 4) {
        // Alpha as a share of 1. A value of 100 with alpha 51 gives 100 x 0.2 + 255 x 0.8 = 224.
        double a = img.pixels[p + 3] / 255.0;
        for (int c = 0; c < 3; ++c)
            img.pixels[p + c] = static_cast<uint8_t>(std::lround(img.pixels[p + c] * a + 255.0 * (1.0 - a)));
        img.pixels[p + 3] = 255;
    }
}

void stamp_disc(RgbaImage& img, double cx, double cy, double radius) {
    if (img.width <= 0 || img.height <= 0 || !std::isfinite(cx) || !std::isfinite(cy)) return;
    // The box is cut to the picture while still in doubles, so a centre far away cannot overflow
    // the later conversion to int.
    double left = std::max(0.0, std::floor(cx - radius - 1.0));
    double right = std::min(img.width - 1.0, std::ceil(cx + radius + 1.0));
    double top = std::max(0.0, std::floor(cy - radius - 1.0));
    double bottom = std::min(img.height - 1.0, std::ceil(cy + radius + 1.0));
    if (left > right || top > bottom) return;
    for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
        for (int x = static_cast<int>(left); x <= static_cast<int>(right); ++x) {
            // Coverage measured from the pixel's centre: full up to radius - 0.5, zero from radius
            // + 0.5, and falling evenly between. With radius 2, a distance of 2.25 gives 0.25.
            double c = 0.5 + radius - std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (c <= 0.0) continue;
            c = std::min(c, 1.0);
            uint8_t* px = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
            px[0] = blend(px[0], LINE_R, c);
            px[1] = blend(px[1], LINE_G, c);
            px[2] = blend(px[2], LINE_B, c);
            px[3] = 255;
        }
    }
}

void draw_ghost_line(RgbaImage& img, const std::vector<GhostPoint>& points, int track_width, int track_height) {
    if (points.empty() || track_width <= 0 || track_height <= 0 || img.width <= 0 || img.height <= 0) return;
    // Each axis has its own scale, because rounding in fit_report_picture can shift the
    // proportions slightly. A track 260 cells wide on 520 pixels puts x = 100 at pixel 200.
    double kx = static_cast<double>(img.width) / track_width;
    double ky = static_cast<double>(img.height) / track_height;
    // The line grows with the picture, about 2.4 at 520 pixels wide; below 264 pixels the floor of
    // 1.2 keeps it visible.
    double radius = std::max(img.width / 220.0, 1.2);
    double px = points[0].x * kx, py = points[0].y * ky;
    // Stamped on its own so that a ghost with a single sample still shows as a dot.
    stamp_disc(img, px, py, radius);
    for (size_t i = 1; i < points.size(); ++i) {
        double cx = points[i].x * kx, cy = points[i].y * ky;
        stamp_segment(img, px, py, cx, cy, radius);
        px = cx;
        py = cy;
    }
}

bool rgba_from_surface(SDL_Surface* surface, RgbaImage& out) {
    // Null is accepted here, so load_rgba_picture can pass on a failed conversion unchecked.
    if (!surface || surface->w <= 0 || surface->h <= 0 || surface->format->format != SDL_PIXELFORMAT_ABGR8888)
        return false;
    if (SDL_LockSurface(surface) != 0) return false;
    out.width = surface->w;
    out.height = surface->h;
    const size_t row_bytes = static_cast<size_t>(surface->w) * 4;
    // SDL may pad its rows, so the pitch can exceed the row's bytes and rows are copied one by
    // one.
    const size_t pitch = static_cast<size_t>(surface->pitch);
    out.pixels.resize(row_bytes * static_cast<size_t>(surface->h));
    // Offsets in size_t: row times pitch passes 2 GiB long before a picture
    // is too large to hold.
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels);
    for (size_t y = 0; y < static_cast<size_t>(surface->h); ++y)
        std::memcpy(&out.pixels[y * row_bytes], src + y * pitch, row_bytes);
    SDL_UnlockSurface(surface);
    return true;
}

bool load_rgba_picture(const std::string& path, RgbaImage& out) {
    // A picture too large to hold is refused before decoding (one line names
    // it); the entry then shows no preview.
    if (!is_regular_file(path) || !picture_fits_limits(path)) return false;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    // Brings palette, RGB and other layouts to the single format that rgba_from_surface takes.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    bool ok = rgba_from_surface(rgba, out);
    SDL_FreeSurface(rgba);
    return ok;
}

bool encode_jpeg(const RgbaImage& img, std::vector<uint8_t>& out) {
    out.clear();
    if (img.width <= 0 || img.height <= 0) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, img.width, img.height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return false;
    bool ok = SDL_LockSurface(surface) == 0;
    if (ok) {
        const size_t row_bytes = static_cast<size_t>(img.width) * 4;
        const size_t pitch = static_cast<size_t>(surface->pitch);
        for (size_t y = 0; y < static_cast<size_t>(img.height); ++y)
            std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * pitch, &img.pixels[y * row_bytes], row_bytes);
        SDL_UnlockSurface(surface);
        MemoryStream stream;
        SDL_RWops* rw = open_memory_stream(stream);
        // The 0 tells SDL_image not to close the stream, which is freed here afterwards. An
        // encoder that reports success but wrote nothing also counts as a failure.
        ok = rw && IMG_SaveJPG_RW(surface, rw, 0, 90) == 0 && !stream.bytes.empty();
        if (rw) SDL_FreeRW(rw);
        if (ok) out = std::move(stream.bytes);
    }
    SDL_FreeSurface(surface);
    return ok;
}

bool make_entry_picture(const std::string& picture_path, const std::string& ghost_path, const std::string& track_path,
                        std::vector<uint8_t>& jpeg, int& width, int& height) {
    jpeg.clear();
    std::vector<GhostPoint> points;
    int track_w = 0, track_h = 0;
    if (!ghost_path.empty()) points = read_ghost_points(ghost_path);
    // Ghost points are in track cells and cannot be placed without the track's size, so they are
    // dropped. The track file is read only when there is a line to draw.
    if (!points.empty() && (track_path.empty() || !read_track_size(track_path, track_w, track_h))) points.clear();

    RgbaImage picture;
    if (!load_rgba_picture(picture_path, picture)) return false;
    picture = fit_report_picture(picture);
    flatten_on_white(picture);
    if (!points.empty()) draw_ghost_line(picture, points, track_w, track_h);
    if (!encode_jpeg(picture, jpeg)) return false;
    // The reduced size, not that of the file, since the PDF's image entry must agree with the
    // JPEG.
    width = picture.width;
    height = picture.height;
    return true;
}
