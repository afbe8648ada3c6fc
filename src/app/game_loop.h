// The running game: the track on stage, the race, what the players see and
// hear, their inputs and the overlays, each a part of its own; the game loop
// runs the frame over them and the flow between menu and race.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/game_race.h"
#include "app/launch_options.h"
#include "app/net_game.h"
#include "app/overlays.h"
#include "app/player_inputs.h"
#include "app/race_audio.h"
#include "app/race_screen.h"
#include "app/start_countdown.h"
#include "app/track_stage.h"
#include "base/log_sink.h"
#include "frontend/editor_screen.h"
#include "frontend/menu.h"
#include "render/font_set.h"
#include "render/frame_pacing.h"

struct AudioEngine;

// The wall clock of the frames: when the last one began, the time not yet
// simulated, and what the last frame ran (tests and benchmarks read it).
struct FrameClock {
    uint32_t last_frame_ticks = 0;
    uint32_t step_accumulator_ms = 0;
    int last_frame_steps = 0;
    double last_alpha = 0;
};

class GameLoop {
  public:
    // The window, renderer, audio engine and fonts are lent for the run; the
    // options are the parsed command line.
    GameLoop(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, FontSet& fonts,
             const LaunchOptions& options);
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // The first set-up, then frames until the game ends.
    void run();
    // The track, the car art, the gamepads, the intro and the menu (or the
    // command line's race), and the first race start.
    void initial_setup();
    // One frame: update (events, timing, controls, the race's fixed steps,
    // cameras, fades, race end, sounds), then draw and present.
    void frame();
    bool running() const { return running_; }

    // The parts, for tests and tools.
    const TrackStage& stage() const { return stage_; }
    GameRace& race() { return race_; }
    const GameRace& race() const { return race_; }
    StartCountdown& countdown() { return countdown_; }
    RaceAudio& sound() { return sound_; }
    RaceScreen& screen() { return screen_; }
    Overlays& overlays() { return overlays_; }
    PlayerInputs& inputs() { return inputs_; }
    FrameClock& clock() { return clock_; }
    NetGame& network() { return net_; }
    const NetGame& network() const { return net_; }
    // Presentation waits for the display (key F9).
    bool vsync() const { return vsync_; }
    void set_vsync(bool on);

  private:
    // In-race keys: one action each, found in a table (race_keys.cpp).
    struct RaceKey {
        SDL_Scancode key;
        void (GameLoop::*act)(int arg);
        int arg;
    };
    static const RaceKey kRaceKeys[];
    static const RaceKey kGameOverKeys[];

    void update();
    void draw();
    void present();

    // Game flow.
    // Back to the menu, or from a test drive back to the editor.
    void go_to_menu();
    // The menu, and the track editor whenever the menu or the command line
    // asks for it, until one of them hands over a race (the menu's choice,
    // or a test drive of the editor's track on the stage) or the players quit.
    void front_screens(bool start_music, bool open_help, bool editor_first, bool* started);
    // A new editor session on the course file (a new track when empty);
    // false, said on screen, when the file cannot be opened.
    bool open_editor(const std::string& course, const std::string& name);
    // The editor's build of its course on the stage, in practice.
    bool start_test_drive();
    // Mode, laps and track (a slot, or one of the players' own tracks) from
    // the menu's results.
    void apply_menu_choice(int mode, int laps, int slot, const std::string& own_track);
    void load_first_track();
    void reset_cars();
    void start_race(bool wipe_ghosts, bool keep_music);
    void restart_race(bool wipe_ghosts, bool keep_music);
    // Into the next race after the set-up or a menu visit.
    void begin_race(bool menu_started);
    void carry_out(RaceEvents& events);
    // At game over: a race between two named players counted in the
    // head-to-head store, and said on screen when that cannot be kept.
    void count_race();

    // Events and the in-race keys.
    void poll_events();
    void handle_key(SDL_Scancode s, const RaceKey* table);
    void load_slot(int slot);
    void restart_key(int keep_music);
    void toggle_flying_start(int);
    void escape_key(int);
    void menu_key(int);
    void ghost_key(int);
    void effects_key(int);
    void music_key(int);
    void next_song_key(int);
    void panning_key(int);
    void picture_key(int);
    void solo_key(int player);
    void reverse_swap_key(int player);
    void invert_accelerate_key(int player);
    void ghost_sprite_key(int);
    void fps_key(int);
    void vsync_key(int);
    void volume_key(int step);
    void zoom_key(int direction);
    void notify(const std::string& text);

    // Network races (net_flow.cpp): hosting or joining, the frame while
    // waiting for the other computer and while racing, the race's effects,
    // and the way back to the menu.
    bool start_network(const NetRequest& request);
    // A network race asked for in the menu, started once the menu is gone.
    void take_menu_network(const MenuNetwork& network);
    void start_pending_network();
    NetConfig network_config(const NetRequest& request) const;
    void update_network(uint32_t elapsed);
    void network_waiting_frame(uint32_t now, uint32_t elapsed);
    void network_race_frame(uint32_t now, uint32_t elapsed);
    void begin_network_race();
    void carry_out_network(RaceEvents& events, uint32_t step, bool race_ended);
    void network_ended(const std::string& why);
    // Why a network race could not be, or is over, in the problems panel;
    // a race that begins after all takes it away.
    void raise_network_problem(const std::string& why);
    void leave_network(GoodbyeReason reason);
    // The keys of a network race; true when the key was one of its own.
    bool network_key(SDL_Scancode s);
    // The race the screen shows: a network race's, or the local one.
    const RaceState& shown_race() const;
    const RaceOutcome& shown_outcome() const;

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    AudioEngine& audio_;
    FontSet& fonts_;
    const LaunchOptions options_;
    bool fullscreen_;  // shared with the intro and the menu, whose F11 flips it
    bool running_ = true;
    // Where the race's event lines go: standard output.
    LogSink log_ = stdio_log_sink();

    TrackStage stage_;
    GameRace race_;
    StartCountdown countdown_;
    RaceAudio sound_;
    RaceScreen screen_;
    Overlays overlays_;
    PlayerInputs inputs_;
    FrameClock clock_;
    FramePacer pacer_;  // holds frames to the refresh when vsync does not
    bool vsync_ = true;
    DrawnFrame drawn_;

    NetGame net_;
    // What the menu shows in its join field: the last address typed there
    // or given to -join.
    std::string join_address_;
    std::string stored_join_address_;  // as last_join_address.txt holds it
    // The track editor's course, kept while its track is test-driven.
    std::unique_ptr<EditorSession> editor_;
    NetRequest pending_network_;
    bool network_pending_ = false;
    ViewMode view_before_network_ = ViewMode::split;
    std::vector<std::string> network_problem_;  // the lines raise_network_problem put up last
    SavedGhost network_best_ever_;              // this side's player's best-ever lap on the network race's track
};
