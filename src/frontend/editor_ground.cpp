/*
 * Paints a theme's ground without a road by giving the track painter an empty course and a single
 * cell of fields. The picture is scaled down when the grid has too many cells, then filled in
 * bands of rows on several threads. Its width and height are set last.
 */
#include "frontend/editor_ground.h"

#include <algorithm>
#include <cmath>

#include "base/parallel_for.h"
#include "course/track_painter.h"

void paint_editor_ground(const std::string& theme, int32_t grid_w, int32_t grid_h, unsigned threads,
                         CoursePicture& out) {
    out = CoursePicture{};
    if (grid_w <= 0 || grid_h <= 0) return;
    Course course;
    course.width = grid_w;
    course.height = grid_h;
    course.theme = theme;
    // One cell of fields far from any road and water, which the painter reads
    // clamped everywhere: its ground alone, with no scenery placed.
    CourseFields fields;
    fields.width = fields.height = 1;
    fields.edge = {1000.0f};
    fields.kerb = {0.0f};
    fields.along = {0.0f};
    fields.water = {1000.0f};
    fields.cells = {'#'};
    const double cells = static_cast<double>(grid_w) * grid_h;
    // A 2000 x 1500 grid has 3,000,000 cells, so k is about 0.707 and the picture 1414 x 1060.
    const double k = std::min(1.0, std::sqrt(static_cast<double>(kEditorGroundPixels) / cells));
    const int pw = std::max(1, static_cast<int>(grid_w * k)), ph = std::max(1, static_cast<int>(grid_h * k));
    const size_t pitch = static_cast<size_t>(pw) * 3;
    out.rgb.assign(pitch * static_cast<size_t>(ph), 0);
    const auto painter = make_track_painter(course, fields);
    constexpr int kBand = 32;
    parallel_for(static_cast<size_t>((ph + kBand - 1) / kBand), std::max(1u, threads), [&](size_t b) {
        // Bands share no row, so threads write without a lock. 100 rows make four bands, the last
        // only rows 96 to 99.
        const int r0 = static_cast<int>(b) * kBand, r1 = std::min(ph, r0 + kBand);
        paint_track_rows(*painter, 0, 0, k, pw, r0, r1, false, out.rgb.data() + static_cast<size_t>(r0) * pitch, pitch);
    });
    out.width = pw;
    out.height = ph;
}
