// The picture of a built course, as the game shows it beside the track file
// (image view, menu cards, report): painted by the track painter at a whole
// number of pixels per cell where the picture stays within its budget, and
// written as a striped PNG the game decodes on several processors.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "course/track_shape.h"

// The picture's pixels at most: what the game holds of it at once (as a
// texture, four bytes a pixel) must leave room in its memory budget.
constexpr int64_t kMaxPicturePixels = 10'000'000;

// Three pixels a cell where the budget allows (a cell's centre is then a
// pixel's centre), else two, else one; on grids too large even for one, less
// than one, so the picture always fits the budget.
double picture_pixels_per_cell(int32_t width, int32_t height);

struct CoursePicture {
    int32_t width = 0, height = 0;  // pixels
    std::vector<uint8_t> rgb;       // 3 bytes a pixel, rows `width * 3` bytes apart
};

// Paints the whole course on up to `threads` threads (the calling one among
// them). Stops early, with an empty picture and false, when `cancelled`
// (when given) turns true: the editor drops a picture the player has moved on
// from.
bool paint_course_picture(const Course& course, const CourseFields& fields, unsigned threads, CoursePicture& out,
                          const std::atomic<bool>* cancelled = nullptr);

// The picture as a striped PNG file's bytes, compressed on up to `threads`
// threads; false when it cannot be encoded.
bool encode_course_picture(const CoursePicture& picture, unsigned threads, std::vector<uint8_t>& png);
