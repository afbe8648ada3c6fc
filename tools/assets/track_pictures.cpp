// Draws the picture shown beside each shipped track (image view, menu
// thumbnails, report) from the same per-cell geometry that made its grid
// (track_painter.h). Every cell's centre pixel shows road exactly when the
// grid lets a car drive there. Pictures are opaque RGB.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "asset_job.h"
#include "base/atomic_file.h"
#include "base/parallel_for.h"
#include "base/striped_png.h"
#include "track_painter.h"
#include "track_shape.h"

namespace fs = std::filesystem;

namespace {

// Rows of a strip of the picture file: about 40 strips, a few for each
// core that decodes them, each small beside the picture.
constexpr uint32_t kPictureStripRows = 64;
// The picture's pixels at most: what the game holds of it at once (as a
// texture, four bytes a pixel) must leave room in its memory budget.
constexpr int64_t kMaxPicturePixels = 10'000'000;

// Pixels per cell: three where the picture stays within its budget (a cell's
// centre is then a pixel's centre), two on the largest grids.
int pixels_per_cell(const CourseFields& f) {
    return int64_t{f.width} * f.height * 9 <= kMaxPicturePixels ? 3 : 2;
}

bool draw_picture(const Course& course, const CourseFields& f, const std::string& png_path) {
    const int k = pixels_per_cell(f);
    const int pw = f.width * k, ph = f.height * k;
    const size_t pitch = static_cast<size_t>(pw) * 3;
    std::vector<uint8_t> rgb(pitch * ph);
    const auto painter = make_track_painter(course, f);
    // in bands of rows over every processor: the painting is the slow part
    constexpr int kBand = 32;
    const size_t bands = static_cast<size_t>((ph + kBand - 1) / kBand);
    parallel_for(bands, worker_threads(64), [&](size_t b) {
        const int r0 = static_cast<int>(b) * kBand, r1 = std::min(ph, r0 + kBand);
        paint_track_rows(*painter, 0, 0, k, pw, r0, r1, true, rgb.data() + static_cast<size_t>(r0) * pitch, pitch);
    });
    // In strips that the game decodes side by side (see base/striped_png.h).
    std::vector<uint8_t> png;
    bool ok = encode_striped_png(rgb.data(), static_cast<uint32_t>(pw), static_cast<uint32_t>(ph), pitch,
                                 kPictureStripRows, Z_DEFAULT_COMPRESSION, png);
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
    // two pictures at a time, each painted on every processor: one's PNG
    // compression (on one thread) overlaps the other's painting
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
    parallel_for(2, 2, [&](size_t) { worker(); });
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("track_pictures", 2, make_track_pictures);
