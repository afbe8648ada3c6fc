// What one player sees of the race: the view's place on the screen, its
// camera, the car's look (colours and sprites), its skid trail, the track
// tiles the view has drawn, and the lap banner and "Last Lap" notice of its
// HUD. Nothing here feeds back into the race; the race's events tell the view
// what changed (apply_view_events).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "race/race_events.h"
#include "render/problem_notice.h"
#include "sim/car.h"

struct SDL_Texture;
struct Track;

enum class ViewMode : int32_t { split = 0, p1_solo = 1, p2_solo = 2 };

struct ViewRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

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

// Where the view looks, in track cells.
struct Camera {
    double centre_x = 0, centre_y = 0;  // cells
    double vel_x = 0, vel_y = 0;        // cells per second (smooth panning only)
    // How far ahead of the car the view looks, along the car's travel (cells),
    // and the car's drawn position at the previous follow it was measured from.
    double lead_x = 0, lead_y = 0;
    double last_x = 0, last_y = 0;
    bool initialized = false;  // false until the first follow after a race (re)start

    // Moves the centre towards a point ahead of the car's drawn position along
    // its travel (snap, or a critically damped spring while smooth panning is
    // on), never showing past the track's edges. view_w / view_h are the
    // viewport's size in cells, dt in seconds.
    void follow(const CarPose& pose, const Track& track, double dt, double view_w, double view_h);
};

// The lap-time popup of the last completed lap.
struct LapBanner {
    int32_t until_ticks = 0;   // shown until this wall-clock time
    uint32_t lap_ms = 0;       // the lap's time
    uint8_t session_best = 0;  // the lap was a new best on this track
    int32_t record = 0;        // the best-lap store's answer: 0 none, 1 personal best, 2 track record
    bool not_kept = false;     // a record the store could not keep
};

// How long a view's own notice (a record that was not saved) stays up.
constexpr uint32_t kViewNoticeMs = 4000;

struct PlayerView {
    uint32_t body_color = 0;  // packed RGBA, red in the lowest byte
    uint32_t trim_color = 0;
    SDL_Texture* sprite = nullptr;        // owned
    SDL_Texture* ghost_sprite = nullptr;  // owned
    ViewRect viewport;
    Camera camera;
    SkidTrail trail;
    // A cache of what the view drew, refilled as needed while drawing.
    mutable ViewTiles tiles;
    LapBanner banner;
    uint32_t final_lap_ticks = 0;  // wall clock when the race's last lap began; 0 not yet
    // What went wrong for this player ("Lap record not saved: disk full").
    ProblemNotice notice;
};

// A race (re)start: the trail emptied (its sampling starting from the car at
// `now`), the camera to snap onto the car at its next follow, no "Last Lap".
void reset_view(PlayerView& view, const CarState& car, uint32_t now);

// Lays skid-mark samples while the car drifts; call after every physics step
// with the frame's tick count.
void record_trail(SkidTrail& trail, const CarState& car, uint32_t now);

// What a step's events change in the views: the lap banner with the store's
// answer, the notice of a record that could not be kept, the "Last Lap"
// notice, and trails dropped at a car's finish.
void apply_view_events(PlayerView& red, PlayerView& blue, const RaceEvents& events);
