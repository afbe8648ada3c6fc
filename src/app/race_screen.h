// What both players see of a race: their two views (camera, trail, sprites,
// lap banner), the screen layout (split or one player alone), whether the
// ghosts are shown, and the drawing of the views with their HUD and the
// game-over screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "app/game_race.h"
#include "app/track_stage.h"
#include "race/race_events.h"
#include "race/race_results.h"
#include "render/countdown_overlay.h"
#include "render/font_set.h"
#include "render/player_view.h"

// What a frame hands to the drawing: the interpolated poses, the ghosts'
// (when shown) and its times.
struct DrawnFrame {
    CarPose red_pose, blue_pose;
    std::optional<CarPose> ghosts[2];  // red, blue
    double alpha = 0;                  // between the last two physics steps
    // The race's clock after the events, and after the steps: the wall
    // clock, or in a network race the clock made from the steps.
    uint32_t t = 0, t2 = 0;
    uint32_t wall = 0;  // the wall clock after the events: notices, overlays
};

// Where the other player's name goes in a view, in logical pixels: the
// top-left corner of a w x h tag over their car at (cx, cy), or under it when
// over it would cover this player's own car at (ox, oy), whose sprite reaches
// `reach` from its centre at any heading (side by side on the grid, one car
// sits just over the other).
struct TagPlace {
    int x = 0, y = 0;
};
TagPlace name_tag_place(double cx, double cy, double ox, double oy, int w, int h, double reach);

class RaceScreen {
  public:
    RaceScreen(SDL_Renderer* renderer, const FontSet& fonts) : renderer_(renderer), fonts_(fonts) {}
    ~RaceScreen();
    RaceScreen(const RaceScreen&) = delete;
    RaceScreen& operator=(const RaceScreen&) = delete;

    // The cars' colours and sprites (a missing sprite is one line on
    // standard error; that car is drawn from quads).
    void load_car_art();

    ViewMode mode() const { return mode_; }
    void set_mode(ViewMode mode);
    // F1, F2: that player alone, or back to split; the new mode.
    ViewMode toggle_solo(int player);
    // The player's view is not on the screen (the other is alone).
    bool hidden(int player) const;
    bool ghosts_shown() const { return ghosts_; }
    void show_ghosts(bool on) { ghosts_ = on; }
    // A network race: each player alone on the screen sees the other car,
    // with the other player's name over it.
    void show_other_car(bool on) { other_car_ = on; }
    bool other_car_shown() const { return other_car_; }

    // A race (re)start: trails emptied, cameras to snap onto the cars.
    void reset(const RaceState& race, uint32_t now);
    void apply(const RaceEvents& events) { apply_view_events(red_, blue_, events); }
    // After each physics step: skid marks of the cars still racing.
    void record_trails(const RaceState& race, uint32_t now);
    // Once a frame: both cameras follow their cars, whatever the layout.
    void follow(const DrawnFrame& frame, const Track& track, double dt);

    // Both views of `race` with their HUD, the divider, and game over with
    // the results.
    void draw(const DrawnFrame& frame, const TrackStage& stage, const RaceState& state, const RaceOutcome& outcome,
              const CountdownLook& countdown, bool countdown_running);

    const PlayerView& view(int player) const { return player == 1 ? red_ : blue_; }
    // The views' tiles of the track picture freed, before another track's
    // picture is loaded (they are made again as the views are drawn).
    void drop_track_tiles();

  private:
    // The other player's name over their car in a view.
    void draw_name_tag(const TrackStage& stage, const PlayerView& view, const CarPose& own_pose, const CarPose& pose,
                       const std::string& name, uint8_t alpha);

    SDL_Renderer* renderer_;
    const FontSet& fonts_;
    PlayerView red_, blue_;
    ViewMode mode_ = ViewMode::split;
    bool ghosts_ = false;
    bool other_car_ = false;
};
