// The running game: owns the track, the race, both cars and their textures,
// and runs the frame.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "app/frame_pacing.h"
#include "app/launch_options.h"
#include "audio/finish_cues.h"
#include "base/log_sink.h"
#include "input/gamepad.h"
#include "input/player_options.h"
#include "race/ghosts.h"
#include "race/race_frame.h"
#include "race/race_results.h"
#include "race/race_state.h"
#include "render/font_set.h"
#include "render/player_view.h"
#include "render/problem_notice.h"
#include "track/track.h"

struct AudioEngine;

// A text shown until a wall-clock time.
struct TimedText {
    std::string text;
    uint32_t until = 0;
};

// A texture with the size it was made at.
struct SizedTexture {
    SDL_Texture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// The start countdown: beeps at 0, 1000, 2000 ms and GO at 3000 ms.
struct Countdown {
    uint32_t start_ticks = 0;
    int32_t next_beep = 0;
    bool active = false;
};

constexpr uint32_t kFadeInMs = 600;
constexpr float kDefaultMusicVolume = 0.3f;

struct GameLoop {
    // The window, renderer, audio engine and fonts are lent for the run; the
    // options are the parsed command line.
    GameLoop(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, FontSet& fonts,
             const LaunchOptions& options);
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    void run();
    // One frame: update (events, timing, controls, the race's fixed steps,
    // cameras, fades, race end, sound inputs), then draw and present.
    void frame();
    void update();
    void draw();

    // Game flow.
    void initial_setup();
    void go_to_menu();
    // Mode, laps and track from the menu's results.
    void apply_menu_choice(int mode, int laps, int slot);
    bool load_track_into_game(const std::string& path);
    // The picture a load left for later (see defer_track_picture), now.
    void attach_deferred_picture();
    void reset_cars();
    void start_race(bool wipe_ghosts, bool keep_music);
    void restart_race(bool wipe_ghosts, bool keep_music);
    void start_countdown();

    // In-race keys.
    void poll_events();
    void handle_race_key(SDL_Scancode s);
    void handle_slot_key(int32_t digit);
    void end_race_now();
    void resume_music();
    void play_game_over_music();
    void play_next_song();
    void set_music_volume(float volume);
    // At game over: counts a race between two named players in the head-to-head store.
    void count_race();

    // Overlays.
    void draw_notice(const std::string& text, uint32_t now);
    void draw_status_text(TTF_Font* font, const std::string& text, int x, int y, SDL_Color colour);
    void set_notice(const std::string& text);
    // What the race step reads of the loaded track and the mode.
    RaceConfig race_config() const;
    void update_viewports();

    SDL_Window* window;
    SDL_Renderer* renderer;
    AudioEngine& audio;
    FontSet& fonts;
    Track track;
    // Both racers, the race session and the simulation clock.
    RaceState race;
    PlayerView red_view, blue_view;
    PlayerOptions red_options, blue_options;
    // Each player's best-ever lap on this track, from the best-lap store.
    SavedGhost red_best_ever, blue_best_ever;
    Countdown countdown;
    FinishCues finish_cues;
    SizedTexture raster_texture;
    SizedTexture image_texture;
    // While set, a track load leaves a preloaded picture, whose upload has
    // nothing to say, in deferred_picture, so that the intro need not wait.
    bool defer_track_picture = false;
    std::string deferred_picture;
    bool show_image = false;
    SizedTexture shown_texture;
    std::string track_path;
    int32_t track_slot = 0;
    std::array<std::string, 10> slot_paths;
    bool arcade;
    bool red_ai;
    bool blue_ai;
    bool ghost_playback = false;
    bool running = true;
    bool menu_started = false;
    const LaunchOptions options;
    int32_t start_slot;
    int32_t start_laps;
    ViewMode view_mode = ViewMode::split;
    bool fullscreen;
    uint32_t step_accumulator_ms = 0;
    uint32_t last_frame_ticks = 0;
    uint32_t fade_in_ticks = 0;
    float music_volume = kDefaultMusicVolume;
    bool music_active = false;
    bool music_enabled = true;
    bool effects_enabled = true;
    uint32_t music_start_ticks = 0;
    int32_t song_index = -1;
    bool vsync = true;
    FramePacer pacer;  // holds frames to the refresh when vsync does not
    bool show_fps = false;
    double fps = 0;
    TimedText status_notice;
    TimedText notice;
    // What went wrong that the players should see (a gamepad file that does
    // not read, names that were not kept), over the next screen for a while.
    ProblemNotice problem_notice;
    double phys_scale;
    Gamepad red_pad;
    Gamepad blue_pad;
    uint8_t keys_pressed[512] = {};
    // What the game-over results need beyond the cars; cleared at every race start.
    RaceOutcome outcome;

    // Where the race's event lines go: standard output.
    LogSink log = stdio_log_sink();
    // The keyboard state the frame reads; null means SDL's. Tests hold keys here.
    const uint8_t* keyboard_override = nullptr;
    // What update hands to draw: the interpolated poses and the frame's times.
    struct DrawnFrame {
        CarPose red_pose, blue_pose;
        double alpha = 0;
        uint32_t t = 0, t2 = 0;  // wall clock after the events, and after the steps
    } drawn;
    // The events of the physics step being carried out (reused, never shrunk).
    RaceEvents step_events;
    // Steps run by the last frame and its interpolation fraction (tests, benchmarks).
    int last_frame_steps = 0;
    double last_alpha = 0;
};

// Frame-rate smoothing: the first measurement is taken as it is.
double smooth_fps(double fps, uint32_t elapsed_ms);
