#include "render/view.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "render/render_settings.h"
#include "track/track.h"

// Four zoom steps double the scale (about 19 % a step).
double zoom_factor() {
    return std::pow(2.0, zoom_level / 4.0);
}

double pixels_per_cell() {
    return world_scale * zoom_factor();
}

int32_t min_zoom_level(ViewMode mode, int32_t width, int32_t height) {
    // The views' sizes in logical pixels of the 1280x720 layout.
    const double W = mode == ViewMode::split ? 640 : 1280, H = 720;
    // An empty track or scale has nothing to fit; level 0 is the floor then.
    if (width <= 0 || height <= 0 || world_scale <= 0) return 0;
    const double ratio = std::min(W / (double(width) * world_scale), H / (double(height) * world_scale));
    return std::min<int32_t>(0, static_cast<int32_t>(std::floor(4 * std::log2(ratio))));
}

bool step_zoom(int direction, ViewMode mode, int32_t width, int32_t height, FILE* log) {
    const int32_t lo = min_zoom_level(mode, width, height);
    const int32_t old_level = zoom_level;
    // Level 8 is four times the world scale; the track picture is made at the
    // world scale, so closer in it would show as blocks of pixels.
    const int32_t level = std::clamp(old_level + direction, lo, 8);
    if (level == old_level) return false;
    zoom_level = level;
    if (log) {
        std::fprintf(log, "zoom: level %d -> %d (factor %.3f, range [%d, %d])\n", old_level, level, zoom_factor(), lo,
                     8);
        std::fflush(log);
    }
    return true;
}

int32_t world_scale_for_track(SDL_Renderer* renderer, const Track& track) {
    SDL_RendererInfo info;
    // Without renderer information assume 4096 pixels a side, a texture size
    // common renderers support.
    int32_t mw = 4096, mh = 4096;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
        mw = info.max_texture_width;
        mh = info.max_texture_height;
    }
    return world_scale_for_size(mw, mh, track.width, track.height);
}

ViewRect viewport_for(ViewMode mode, int player) {
    switch (mode) {
        case ViewMode::split:
            return player == 1 ? ViewRect{0, 0, 640, 720} : ViewRect{640, 0, 640, 720};
        case ViewMode::p1_solo:
            return player == 1 ? ViewRect{0, 0, 1280, 720} : ViewRect{};
        case ViewMode::p2_solo:
            return player == 2 ? ViewRect{0, 0, 1280, 720} : ViewRect{};
    }
    return ViewRect{};
}

namespace {

struct AxisPlacement {
    int32_t src_start, src_len, dst_start, dst_len, origin;
};

AxisPlacement place_axis(double k, int32_t track_cells, double centre, int32_t view_start, int32_t view_len,
                         int32_t texture_len) {
    const int32_t T = std::max<int32_t>(1, static_cast<int32_t>(std::lround(k * track_cells)));
    AxisPlacement p;
    if (view_len < T) {
        int32_t left = static_cast<int32_t>(k * centre) - view_len / 2;
        left = std::clamp(left, 0, T - view_len);
        const double per_pixel = double(texture_len) / T;
        p.src_start = static_cast<int32_t>(per_pixel * left);
        p.src_len = static_cast<int32_t>(view_len * per_pixel);
        p.dst_start = view_start;
        p.dst_len = view_len;
        p.origin = view_start - left;
    } else {
        p.src_start = 0;
        p.src_len = texture_len;
        p.dst_start = view_start + (view_len - T) / 2;
        p.dst_len = T;
        p.origin = p.dst_start;
    }
    return p;
}

// Target and bounds of the camera centre on one axis.
void axis_bounds(double view, int32_t track, double pose, double& lo, double& hi, double& target) {
    if (view >= track) {
        lo = hi = target = track / 2.0;
    } else {
        lo = view / 2;
        hi = track - view / 2;
        target = std::min(hi, std::max(lo, pose));
    }
}

// A critically damped spring whose speed towards a bound is limited so that a
// bounded deceleration could still stop it there: the view never overshoots
// past the track's edge.
// Units are cells and seconds. 841 = 29^2 and 58 = 2 * 29: natural frequency
// 29 rad/s with damping ratio 1, so the view settles on a moved target in about
// 0.16 s (4.6 / 29) without swinging past it. Against a car at full speed
// (about 320 cells/s) the centre trails by 2/29 s of travel, some 22 cells.
// v^2 <= 160 d is the stopping
// rule for a deceleration of 80 cells/s^2 over the d cells left to the bound;
// speeds within 0.0001 cells/s of zero count as at rest.
void spring_axis(double& x, double& v, double target, double lo, double hi, double dt) {
    v += dt * (-841.0 * (x - target) - 58.0 * v);
    if (v > 0.0001) {
        if (hi - x <= 0) {
            v = 0;
            x = std::clamp(x, lo, hi);
            return;
        }
        v = std::min(v, std::sqrt(160.0 * (hi - x)));
    } else if (v < -0.0001) {
        if (x - lo <= 0) {
            v = 0;
            x = std::clamp(x, lo, hi);
            return;
        }
        v = std::max(v, -std::sqrt(160.0 * (x - lo)));
    }
    x += v * dt;
    if (x < lo) {
        x = lo;
        if (v < 0) v = 0;
    }
    if (x > hi) {
        x = hi;
        if (v > 0) v = 0;
    }
}

// The view looks ahead of the car by where it will be this long from now,
// so a corner comes into sight well before the car reaches it: at top speed
// (about 317 cells/s) 158 cells, which with half a split view's width makes
// some 1.5 s of road ahead whichever way the car goes (1.43 s while the
// smooth camera's spring trails its target).
constexpr double kLeadSeconds = 0.5;
// The lead follows the car's travel with this time constant: it swings round
// through a corner instead of jumping with every wall contact or frame.
constexpr double kLeadEaseSeconds = 0.35;
// The car stays at most this fraction of the view's size off its centre.
constexpr double kLeadMaxOfView = 0.3;
// Faster than any car: the pose was moved, not driven (a restart, a wall
// response of many cells); the lead keeps what it had.
constexpr double kJumpCellsPerSecond = 1000;

// Eases the lead towards the car's measured velocity times kLeadSeconds.
void ease_lead(double& lead, double moved, double dt, double view) {
    const double limit = std::max(0.0, view * kLeadMaxOfView);
    const double target = std::clamp(moved / dt * kLeadSeconds, -limit, limit);
    lead += (target - lead) * (1 - std::exp(-dt / kLeadEaseSeconds));
    lead = std::clamp(lead, -limit, limit);
}

}  // namespace

void Camera::follow(const CarPose& pose, const Track& track, double dt, double view_w, double view_h) {
    if (!initialized) {
        lead_x = lead_y = 0;
    } else {
        if (dt <= 0) return;
        const double mx = pose.x - last_x, my = pose.y - last_y;
        if (std::hypot(mx, my) <= kJumpCellsPerSecond * dt) {
            ease_lead(lead_x, mx, dt, view_w);
            ease_lead(lead_y, my, dt, view_h);
        }
    }
    last_x = pose.x;
    last_y = pose.y;
    double lo_x, hi_x, tx, lo_y, hi_y, ty;
    axis_bounds(view_w, track.width, pose.x + lead_x, lo_x, hi_x, tx);
    axis_bounds(view_h, track.height, pose.y + lead_y, lo_y, hi_y, ty);
    const bool snap = !initialized || !smooth_panning;
    // A stalled frame moves the view as one 30 Hz frame would: the spring
    // stays stable (29 rad/s * 1/30 s < 2) and the view does not jump.
    if (initialized) dt = std::min(dt, 1.0 / 30.0);
    initialized = true;
    if (snap) {
        centre_x = tx;
        centre_y = ty;
        vel_x = vel_y = 0;
        return;
    }
    spring_axis(centre_x, vel_x, tx, lo_x, hi_x, dt);
    spring_axis(centre_y, vel_y, ty, lo_y, hi_y, dt);
}

ViewPlacement place_view(const PlayerView& view, const CarPose& pose, const Track& track, int32_t texture_w,
                         int32_t texture_h) {
    const double k = pixels_per_cell();
    const Camera& camera = view.camera;
    const double cx = camera.initialized ? camera.centre_x : pose.x;
    const double cy = camera.initialized ? camera.centre_y : pose.y;
    const ViewRect& vp = view.viewport;
    const AxisPlacement ax = place_axis(k, track.width, cx, vp.x, vp.w, texture_w);
    const AxisPlacement ay = place_axis(k, track.height, cy, vp.y, vp.h, texture_h);
    ViewPlacement p;
    p.src = ViewRect{ax.src_start, ay.src_start, ax.src_len, ay.src_len};
    p.dst = ViewRect{ax.dst_start, ay.dst_start, ax.dst_len, ay.dst_len};
    p.origin_x = ax.origin;
    p.origin_y = ay.origin;
    p.letterboxed = p.dst.x != vp.x || p.dst.y != vp.y || p.dst.w != vp.w || p.dst.h != vp.h;
    return p;
}
