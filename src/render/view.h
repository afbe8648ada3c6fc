// Zoom, world scale, split-screen viewports and the placement of the track
// picture inside a viewport.
#pragma once

#include <cstdint>
#include <cstdio>

#include "render/player_view.h"
#include "sim/world_scale.h"

struct SDL_Renderer;
struct Track;

// 2^(zoom_level / 4).
double zoom_factor();
// Screen pixels per track cell: world_scale x zoom_factor().
double pixels_per_cell();

// Lowest zoom level at which a track of width x height cells still fits the
// view of this mode at the current world_scale (never above 0).
int32_t min_zoom_level(ViewMode mode, int32_t width, int32_t height);
// One zoom step (+1 in, -1 out) clamped to [min level, 8]; logs the change to
// `log`. Returns whether the level changed.
bool step_zoom(int direction, ViewMode mode, int32_t width, int32_t height, FILE* log = stdout);

// Pixels per cell at zoom 0 for a track on this renderer (world_scale_for_size
// with the renderer's largest texture).
int32_t world_scale_for_track(SDL_Renderer* renderer, const Track& track);

// Viewport of player 1 (red) or 2 (blue) in a view mode; 0 x 0 when hidden.
ViewRect viewport_for(ViewMode mode, int player);

struct ViewPlacement {
    ViewRect src;                        // part of the track texture shown
    ViewRect dst;                        // where it goes on screen
    int32_t origin_x = 0, origin_y = 0;  // screen position of the track's top-left corner
    bool letterboxed = false;            // dst does not cover the whole viewport
};

// How the track texture (texture_w x texture_h pixels, stretched over the whole
// track) is cut and placed into the camera's viewport.
ViewPlacement place_view(const PlayerView& view, const CarPose& pose, const Track& track, int32_t texture_w,
                         int32_t texture_h);
