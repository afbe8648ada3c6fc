// Draws the picture shown beside each shipped track (image view, menu
// thumbnails, report) from the same per-cell geometry that made its grid
// (track_painter.h). Every cell's centre pixel shows road exactly when the
// grid lets a car drive there. Pictures are opaque RGB.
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
#include "course/course_picture.h"
#include "course/track_shape.h"

namespace fs = std::filesystem;

namespace {

bool draw_picture(const Course& course, const CourseFields& f, const std::string& png_path) {
    // painted on every processor: the painting is the slow part
    CoursePicture picture;
    std::vector<uint8_t> png;
    bool ok = paint_course_picture(course, f, worker_threads(64), picture) &&
              encode_course_picture(picture, worker_threads(64), png);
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
