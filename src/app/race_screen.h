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
#include "render/countdown_overlay.h"
#include "render/font_set.h"
#include "render/player_view.h"

// What a frame hands to the drawing: the interpolated poses and its times.
struct DrawnFrame {
    CarPose red_pose, blue_pose;
    double alpha = 0;        // between the last two physics steps
    uint32_t t = 0, t2 = 0;  // wall clock after the events, and after the steps
};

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

    // A race (re)start: trails emptied, cameras to snap onto the cars.
    void reset(const RaceState& race, uint32_t now);
    void apply(const RaceEvents& events) { apply_view_events(red_, blue_, events); }
    // After each physics step: skid marks of the cars still racing.
    void record_trails(const RaceState& race, uint32_t now);
    // Once a frame: both cameras follow their cars, whatever the layout.
    void follow(const DrawnFrame& frame, const Track& track, double dt);

    // Both views with their HUD, the divider, and game over with the results.
    void draw(const DrawnFrame& frame, const TrackStage& stage, const GameRace& race, const CountdownLook& countdown,
              bool countdown_running);

    const PlayerView& view(int player) const { return player == 1 ? red_ : blue_; }
    // The views' tiles of the track picture freed, before another track's
    // picture is loaded (they are made again as the views are drawn).
    void drop_track_tiles();

  private:
    SDL_Renderer* renderer_;
    const FontSet& fonts_;
    PlayerView red_, blue_;
    ViewMode mode_ = ViewMode::split;
    bool ghosts_ = false;
};
