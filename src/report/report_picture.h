// The picture of one report entry: the track's own picture, reduced to fit
// the page cell, flattened onto white, with the stored ghost lap drawn as a
// red line, encoded as JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/trace_files.h"

// Four bytes per pixel in the order R, G, B, A, rows without padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

struct GhostPoint {
    float x = 0;
    float y = 0;
};

// Largest side of an entry picture in pixels; larger pictures are reduced.
constexpr int REPORT_PICTURE_MAX_SIDE = 520;
// Samples beyond this count mark a trace file as implausible.
constexpr uint32_t REPORT_MAX_GHOST_SAMPLES = kTraceMaxSamples;

// The driven line of a trace file: (x, y) of every whole sample up to the
// count in its header. Empty when the file is missing or its count is 0 or
// implausible; a truncated file gives the samples it holds.
std::vector<GhostPoint> read_ghost_points(const std::string& path);

// The first two integers of a track file: its size in track cells. False when
// the file cannot be read or either number is not positive.
bool read_track_size(const std::string& path, int& width, int& height);

// Box-averaged reduction to width x height.
RgbaImage box_downscale(const RgbaImage& src, int width, int height);
// Reduces the picture so that its larger side is REPORT_PICTURE_MAX_SIDE; smaller ones are kept.
RgbaImage fit_report_picture(const RgbaImage& src);
// Composites every pixel over white and makes it opaque.
void flatten_on_white(RgbaImage& img);
// Anti-aliased disc in the ghost line's colour.
void stamp_disc(RgbaImage& img, double cx, double cy, double radius);
// Draws the line through the points, mapping track cells onto the picture.
void draw_ghost_line(RgbaImage& img, const std::vector<GhostPoint>& points, int track_width, int track_height);

// Copies an SDL_PIXELFORMAT_ABGR8888 surface's rows; false for any other
// format or an empty surface.
struct SDL_Surface;
bool rgba_from_surface(SDL_Surface* surface, RgbaImage& out);
// Loads a PNG within the picture size bounds as RGBA; false on failure or
// when the picture is too large (one line on standard error).
bool load_rgba_picture(const std::string& path, RgbaImage& out);
// JPEG at quality 90; false (and `out` empty) when encoding fails.
bool encode_jpeg(const RgbaImage& img, std::vector<uint8_t>& out);

// The whole entry picture. `ghost_path` and `track_path` may be empty (no line).
// False when there is no picture; the entry then shows no preview.
bool make_entry_picture(const std::string& picture_path, const std::string& ghost_path, const std::string& track_path,
                        std::vector<uint8_t>& jpeg, int& width, int& height);
