// Paints a course's world from the per-cell geometry that made its grid: the
// road in its surface (tarmac with kerbs and lines, or gravel, dirt, sand or
// snow with ruts, dust and tyre marks), the wall a car meets wherever
// driveable ground ends (tyres, rock faces, armco, bales, snow banks, fences,
// stone walls; rails where the road crosses water), and the scenery beyond.
// Pure: the same course always paints the same pixels, and nothing here
// touches files or SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "course/track_shape.h"

struct TrackPainter;

// The themes a course may name, the first also what any other name paints as.
const std::vector<std::string>& course_theme_names();

// Everything painting needs that depends on the whole course (the scenery's
// placement); made once, then read by any number of threads at once.
std::shared_ptr<const TrackPainter> make_track_painter(const Course& course, const CourseFields& fields);

// Paints rows [row0, row1) of a w-pixel-wide window whose top-left pixel
// corner is world point (x0, y0), at `ppc` pixels per cell, as RGB bytes
// (3 a pixel, `pitch` bytes a row, starting with row row0). With
// `cell_centres`, ppc must be a whole number and the window cell-aligned:
// the pixel holding each cell's centre then shows road exactly when the grid
// lets a car drive there, and a wall at the first cells where it does not.
void paint_track_rows(const TrackPainter& painter, double x0, double y0, double ppc, int w, int row0, int row1,
                      bool cell_centres, uint8_t* rgb, size_t pitch);

// The colour at world point (x, y) seen at `ppc` pixels per cell (edges are
// smoothed over one such pixel): for views turned against the grid.
void paint_track_point(const TrackPainter& painter, double x, double y, double ppc, uint8_t rgb[3]);
