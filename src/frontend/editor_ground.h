// The ground of a course's theme with no road on it, as its picture shows it
// away from the road: what the track editor draws the course over while the
// full picture is not built (a new course, a drag, a course that cannot be
// built). No SDL here.
#pragma once

#include <cstdint>
#include <string>

#include "course/course_picture.h"

// Pixels the ground picture takes at most: painted at once when the theme or
// the grid changes, in a few hundredths of a second.
constexpr int64_t kEditorGroundPixels = 1'500'000;

// The ground of `theme` over a grid_w x grid_h grid, at one pixel a cell or
// fewer so it stays within kEditorGroundPixels, on up to `threads` threads.
void paint_editor_ground(const std::string& theme, int32_t grid_w, int32_t grid_h, unsigned threads,
                         CoursePicture& out);
