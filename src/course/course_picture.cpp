/*
 * Sizes, paints and encodes the picture of a built course. The scale comes first, since it fixes
 * the pixel size and whether cells line up with pixels. Bands of rows are then painted in parallel
 * into one buffer, which reaches the caller only when no cancellation was seen. Encoding is a
 * separate step on the finished picture.
 */
#include "course/course_picture.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "base/parallel_for.h"
#include "base/striped_png.h"
#include "course/track_painter.h"

namespace {

// Rows of a strip of the picture file: about 40 strips, a few for each
// core that decodes them, each small beside the picture.
constexpr uint32_t kPictureStripRows = 64;
// Rows painted as one piece of work: small enough to spread over every core
// and to notice a cancellation soon.
constexpr int kBand = 32;

}  // namespace

double picture_pixels_per_cell(int32_t width, int32_t height) {
    const int64_t cells = int64_t{width} * height;
    if (cells <= 0) return 1;
    // A grid of 1000 by 1000 cells gets 3, as 9 million pixels fit; 2000 by 1500 gets 1, as 2
    // would need 12 million.
    for (int k = 3; k >= 1; --k)
        if (cells * k * k <= kMaxPicturePixels) return k;
    return std::sqrt(static_cast<double>(kMaxPicturePixels) / static_cast<double>(cells));
}

bool paint_course_picture(const Course& course, const CourseFields& fields, unsigned threads, CoursePicture& out,
                          const std::atomic<bool>* cancelled) {
    out = CoursePicture{};
    const double k = picture_pixels_per_cell(fields.width, fields.height);
    // The painter rounds the scale to find centre pixels, so at 0.7 it would take every pixel for
    // one; only whole scales may ask for them.
    const bool whole = k == std::floor(k);
    const int pw = std::max(1, static_cast<int>(std::floor(fields.width * k)));
    const int ph = std::max(1, static_cast<int>(std::floor(fields.height * k)));
    const size_t pitch = static_cast<size_t>(pw) * 3;
    std::vector<uint8_t> rgb(pitch * static_cast<size_t>(ph));
    const auto painter = make_track_painter(course, fields);
    // Rounded up so a short last band is kept: 100 rows make 4 bands, the last of 4 rows.
    const size_t bands = static_cast<size_t>((ph + kBand - 1) / kBand);
    parallel_for(bands, std::max(1u, threads), [&](size_t b) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) return;
        const int r0 = static_cast<int>(b) * kBand, r1 = std::min(ph, r0 + kBand);
        // Each band writes only its own rows, so the threads share the buffer without a lock.
        paint_track_rows(*painter, 0, 0, k, pw, r0, r1, whole, rgb.data() + static_cast<size_t>(r0) * pitch, pitch);
    });
    // Skipped bands leave unpainted rows, so the buffer is dropped here and `out` stays empty as
    // reset above.
    if (cancelled && cancelled->load()) return false;
    out.width = pw;
    out.height = ph;
    out.rgb = std::move(rgb);
    return true;
}

bool encode_course_picture(const CoursePicture& picture, unsigned threads, std::vector<uint8_t>& png) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    return encode_striped_png(picture.rgb.data(), static_cast<uint32_t>(picture.width),
                              static_cast<uint32_t>(picture.height), static_cast<size_t>(picture.width) * 3,
                              kPictureStripRows, Z_DEFAULT_COMPRESSION, png, threads);
}
