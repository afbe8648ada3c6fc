// A shipped track as its designer writes it: a centre line of corners with
// radii and widths, water and a theme, in a small text format (.course). The
// asset tool turns it into the cell grid of a .trk file and, from the same
// per-cell geometry, into the track's picture, so the two always agree.
//
// Format, one statement a line, '#' starts a comment:
//   size W H                  grid size in cells
//   theme NAME                how the picture is painted
//   surface NAME              what the road is drawn as: tarmac (the default),
//                             gravel, dirt, sand or snow; drawing only, the
//                             grid's rules are the same on all of them
//   road WIDTH                road width from here on (cells)
//   kerb WIDTH                kerb band on the outside of corners (0: none)
//   corner X Y RADIUS [WIDTH] a corner of the centre line, in driving order;
//                             the road runs straight between corners and
//                             round an arc of RADIUS at each (0: a sharp point
//                             is not allowed, use a small radius)
//   goal I F                  goal line on the straight leaving corner I, at
//                             fraction F of it; that straight must run along
//                             a grid axis
//   river WIDTH X Y X Y ...   a band of water through smoothed points
//   pool X Y RX RY            an oval of water
//   crossing X Y R            two parts of the route may meet within R cells
//                             of this point (a figure eight's crossing)
//   overhang X Y R            scenery reaching over the road within R cells of
//                             this point (a canopy of trees, an arch of rock)
//                             that hides what lies beyond it; drawing only
// Bounds, so any description builds in bounded time and memory: sides 16 to
// 8192 cells and at most 4096 x 4096 cells in all; road widths 8 to 200;
// at most 512 corners, all on the grid, and a lap of at most 50000 cells;
// at most 64 each of rivers (width up to 400, at most 512 points), pools,
// overhangs and crossings, within a grid's size of the grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bounds above, as the parser holds them (the track editor keeps its
// edits within them).
constexpr int32_t kCourseMinSide = 16, kCourseMaxSide = 8192;
constexpr int64_t kCourseMaxCells = int64_t{4096} * 4096;
constexpr size_t kCourseMaxCorners = 512;
constexpr double kCourseMinRoad = 8, kCourseMaxRoad = 200;
constexpr double kCourseMaxKerb = 4;

struct CoursePoint {
    double x = 0, y = 0;
    double radius = 0;
    double width = 0;
    double kerb = 0;
};

struct CourseRiver {
    double width = 0;
    std::vector<double> xy;  // x0 y0 x1 y1 ...
};

struct CoursePool {
    double x = 0, y = 0, rx = 0, ry = 0;
};

struct CourseCrossing {
    double x = 0, y = 0, r = 0;
};

struct CourseOverhang {
    double x = 0, y = 0, r = 0;
};

struct Course {
    int32_t width = 0, height = 0;
    std::string theme;
    std::string surface = "tarmac";
    std::vector<CoursePoint> corners;
    int32_t goal_corner = 0;
    double goal_fraction = 0.5;
    std::vector<CourseRiver> rivers;
    std::vector<CoursePool> pools;
    std::vector<CourseCrossing> crossings;
    std::vector<CourseOverhang> overhangs;
};

// One sample of the built centre line, about a cell apart.
struct RouteSample {
    double x = 0, y = 0;
    double tx = 1, ty = 0;  // unit direction of travel
    double s = 0;           // distance along the lap from the first sample
    double half_width = 0;
    double kerb_left = 0, kerb_right = 0;  // kerb band beside the road on each side
};

// Per-cell geometry, sampled at cell centres. The picture interpolates these
// fields between centres; a field read at a centre is the grid's own value.
struct CourseFields {
    int32_t width = 0, height = 0;
    double length = 0;           // lap length along the centre line
    std::vector<float> edge;     // distance to the road's edge, negative on the road
    std::vector<float> kerb;     // kerb band width beside the nearest road edge
    std::vector<float> along;    // distance along the lap of the nearest centre-line point
    std::vector<float> water;    // distance to the water's edge, negative in water
    std::vector<uint8_t> cells;  // the .trk grid
    int32_t goal_col = 0, goal_row = 0, goal_len = 0;
    bool goal_vertical = true;  // the goal line runs down one column
    int32_t start_col = 0, start_row = 0;
    double start_dx = 1, start_dy = 0;  // direction of travel at the start
};

// Where on the grid a refusal is about, when it is about a place (the track
// editor shows it there).
struct CourseSpot {
    bool known = false;
    double x = 0, y = 0;
    int32_t corner = -1;  // the corner it concerns, -1 none
};

// The surfaces a course may name, the first the default.
const std::vector<std::string>& course_surface_names();

// Reads the text; false with a message naming the line on a mistake.
bool parse_course(const std::string& text, Course& course, std::string& error);

// The text of a course that parse_course reads back as the same record.
std::string course_text(const Course& course);

// The centre line of the lap; false when corners are too close for their radii.
bool build_route(const Course& course, std::vector<RouteSample>& route, std::string& error, CourseSpot* spot = nullptr);

// Rasterises the course. False when the result would not be a sound track:
// parts of the route that run side by side with too little wall between them
// (outside a declared crossing), a goal straight off the grid axes, or road
// reaching the grid's rim.
bool build_fields(const Course& course, CourseFields& fields, std::string& error, CourseSpot* spot = nullptr);

// The grid as .trk text.
std::string track_text(const CourseFields& fields);

// A course file's text; false when it cannot be read or is larger than any
// description needs (kMaxCourseBytes), so reading it stays small.
constexpr size_t kMaxCourseBytes = 1 << 20;
bool read_course_file(const std::string& path, std::string& text, std::string& error);

// Reads and builds a .course file in one go.
bool load_course(const std::string& path, Course& course, CourseFields& fields, std::string& error);
