// Where the track editor's map looks: the world point at the middle of the
// map area and how many logical pixels a cell takes, with the pan and zoom
// steps as plain functions, so a 2000 x 1250 grid is seen whole or a corner
// of it close up, and the point under the pointer stays there as it zooms.
#pragma once

#include <cstdint>

// A rectangle of the screen in logical pixels.
struct EditorArea {
    double x = 0, y = 0, w = 0, h = 0;
};

struct EditorView {
    double cx = 0, cy = 0;  // the world point (cells) at the middle of the area
    double ppc = 1;         // logical pixels a cell
};

// The closest view is this many logical pixels a cell; the farthest shows
// the grid at a third of the area.
constexpr double kEditorMaxZoom = 16;
// A wheel notch of zoom.
constexpr double kEditorZoomStep = 1.25;

// The whole grid in the area, with a margin round it.
EditorView editor_fit_view(int32_t grid_w, int32_t grid_h, EditorArea area);
double editor_min_ppc(int32_t grid_w, int32_t grid_h, EditorArea area);

// The world point under a screen point, and back.
void editor_to_world(const EditorView& v, EditorArea area, double sx, double sy, double& wx, double& wy);
void editor_to_screen(const EditorView& v, EditorArea area, double wx, double wy, double& sx, double& sy);

// Zooms by `notches` (in: positive) keeping the world point under (sx, sy)
// where it is, within the zoom bounds; then keeps the grid in sight.
void editor_zoom_at(EditorView& v, int32_t grid_w, int32_t grid_h, EditorArea area, double sx, double sy,
                    double notches);
// Moves the map by a screen distance (a drag moves the ground with the
// pointer), keeping part of the grid in sight.
void editor_pan(EditorView& v, int32_t grid_w, int32_t grid_h, EditorArea area, double dx, double dy);
// Keeps the view's middle over the grid (or near it), so the grid can never
// be lost off the screen.
void editor_keep_in_sight(EditorView& v, int32_t grid_w, int32_t grid_h);
