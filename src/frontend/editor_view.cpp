/*
 * Maps grid cells to logical pixels and back, and changes the view that sets that mapping. Both
 * conversions measure from the middle of the area and scale by ppc, so they undo each other only
 * when given the same view and area. Zoom and pan edit the view in place and finish by clamping
 * its middle to the grid.
 */
#include "frontend/editor_view.h"

#include <algorithm>
#include <cmath>

double editor_min_ppc(int32_t grid_w, int32_t grid_h, EditorArea area) {
    return editor_fit_view(grid_w, grid_h, area).ppc / 3;
}

EditorView editor_fit_view(int32_t grid_w, int32_t grid_h, EditorArea area) {
    EditorView v;
    const double w = std::max<int32_t>(grid_w, 1), h = std::max<int32_t>(grid_h, 1);
    v.cx = w / 2;
    v.cy = h / 2;
    // a margin of 4 % each side, for the corners' handles on the rim
    v.ppc = std::min(area.w / (w * 1.08), area.h / (h * 1.08));
    // The lower bound keeps ppc above zero for an area without size, since the conversions divide
    // by it.
    v.ppc = std::clamp(v.ppc, 1e-3, kEditorMaxZoom);
    return v;
}

void editor_to_world(const EditorView& v, EditorArea area, double sx, double sy, double& wx, double& wy) {
    wx = v.cx + (sx - (area.x + area.w / 2)) / v.ppc;
    wy = v.cy + (sy - (area.y + area.h / 2)) / v.ppc;
}

void editor_to_screen(const EditorView& v, EditorArea area, double wx, double wy, double& sx, double& sy) {
    sx = area.x + area.w / 2 + (wx - v.cx) * v.ppc;
    sy = area.y + area.h / 2 + (wy - v.cy) * v.ppc;
}

void editor_keep_in_sight(EditorView& v, int32_t grid_w, int32_t grid_h) {
    v.cx = std::clamp(v.cx, 0.0, static_cast<double>(std::max<int32_t>(grid_w, 1)));
    v.cy = std::clamp(v.cy, 0.0, static_cast<double>(std::max<int32_t>(grid_h, 1)));
}

void editor_zoom_at(EditorView& v, int32_t grid_w, int32_t grid_h, EditorArea area, double sx, double sy,
                    double notches) {
    double wx = 0, wy = 0;
    // This point has to be read before ppc changes, as it depends on the old scale.
    editor_to_world(v, area, sx, sy, wx, wy);
    const double lo = editor_min_ppc(grid_w, grid_h, area), hi = std::max(lo, kEditorMaxZoom);
    v.ppc = std::clamp(v.ppc * std::pow(kEditorZoomStep, notches), lo, hi);
    // the same world point back under the pointer
    v.cx = wx - (sx - (area.x + area.w / 2)) / v.ppc;
    v.cy = wy - (sy - (area.y + area.h / 2)) / v.ppc;
    editor_keep_in_sight(v, grid_w, grid_h);
}

void editor_pan(EditorView& v, int32_t grid_w, int32_t grid_h, EditorArea, double dx, double dy) {
    // Subtracting makes the ground follow the pointer: at 16 pixels a cell, a drag 32 to the right
    // moves the middle 2 cells left.
    v.cx -= dx / v.ppc;
    v.cy -= dy / v.ppc;
    editor_keep_in_sight(v, grid_w, grid_h);
}
