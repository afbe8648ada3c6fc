// Per-player view state: where the camera looks, the car's sprites and its
// skid trail. Free of SDL (textures are opaque handles) because every Car
// holds one and the simulation must build without a window.
#pragma once

#include <cstdint>
#include <deque>

struct SDL_Texture;
struct Track;
struct CarState;

// A car's pose as drawn this frame (interpolated between physics steps).
struct CarPose {
    double x = 0, y = 0;  // cells
    double speed = 0;
    double heading = 0;  // radians
};

enum class ViewMode : int32_t { split = 0, p1_solo = 1, p2_solo = 2 };

struct TrailSample {
    double x = 0, y = 0;
    double heading = 0;
    uint32_t time = 0;  // wall-clock ms
};

struct SkidTrail {
    std::deque<TrailSample> samples;  // oldest first, at most 4096
    double last_x = 0, last_y = 0;
    double carried = 0;
    uint32_t last_time = 0;
    bool was_drifting = false;
};

struct ViewRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

struct Camera {
    uint32_t body_color = 0;  // packed RGBA, red in the lowest byte
    uint32_t trim_color = 0;
    SDL_Texture* sprite = nullptr;        // owned
    SDL_Texture* ghost_sprite = nullptr;  // owned
    ViewRect viewport;
    SkidTrail trail;
    double centre_x = 0, centre_y = 0;  // cells
    double vel_x = 0, vel_y = 0;        // cells per second (smooth panning only)
    bool initialized = false;

    // Moves the centre towards the car's drawn position (snap, or a critically
    // damped spring while smooth panning is on), never showing past the track's
    // edges. view_w / view_h are the viewport's size in cells, dt in seconds.
    void follow(const CarPose& pose, const Track& track, double dt, double view_w, double view_h);
    // Lays skid-mark samples while the car drifts; call after every physics
    // step with the frame's tick count.
    void record_trail(const CarState& car, uint32_t now);
};

// Destroys the camera's sprite and ghost sprite (the Camera cannot, as it
// knows no SDL); both handles become null.
void destroy_camera_textures(Camera& camera);
