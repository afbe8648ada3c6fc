// Per-player view state: where the camera looks, the car's sprites and its
// skid trail. Every Car holds one, so the record lives with the car; it is
// free of SDL (textures are opaque handles). Its two methods belong to drawing
// and are defined in render/ (follow in view.cpp, record_trail in world.cpp).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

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

// The track picture of one view, already at the view's pixels per cell at
// output resolution, kept as square tiles in one texture whose slots are
// reused as the camera moves (render/track_tiles.h fills and draws it).
struct ViewTiles {
    SDL_Texture* atlas = nullptr;  // owned: slots_x x slots_y tiles
    int32_t slots_x = 0, slots_y = 0;
    std::vector<int64_t> slot_key;  // which tile each slot holds; -1 = none
    // What the tiles were made from: the picture, its size and the size it is
    // stretched to in output pixels.
    const SDL_Texture* source = nullptr;
    int32_t source_w = 0, source_h = 0, extent_w = 0, extent_h = 0;
    uint32_t generation = 0;
    // The picture halved `halvings` times (area-averaged), the tiles' source
    // while the track is drawn at less than half the picture's size; owned.
    SDL_Texture* level = nullptr;
    int32_t level_w = 0, level_h = 0, halvings = 0;
    const SDL_Texture* level_of = nullptr;
    uint32_t level_generation = 0;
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
    // How far ahead of the car the view looks, along the car's travel (cells),
    // and the car's drawn position at the previous follow it was measured from.
    double lead_x = 0, lead_y = 0;
    double last_x = 0, last_y = 0;
    bool initialized = false;
    // A cache of what the view drew, refilled as needed while drawing.
    mutable ViewTiles tiles;

    // Moves the centre towards a point ahead of the car's drawn position along
    // its travel (snap, or a critically damped spring while smooth panning is
    // on), never showing past the track's edges. view_w / view_h are the
    // viewport's size in cells, dt in seconds.
    void follow(const CarPose& pose, const Track& track, double dt, double view_w, double view_h);
    // Lays skid-mark samples while the car drifts; call after every physics
    // step with the frame's tick count.
    void record_trail(const CarState& car, uint32_t now);
};
