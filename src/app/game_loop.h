// The running game: owns the race and runs the frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "render/font_set.h"

struct AudioEngine;

// A text shown until a wall-clock time.
struct TimedText {
    std::string text;
    uint32_t until = 0;
};

// Physics step length and the most wall-clock time one frame may simulate.
constexpr uint32_t kStepMs = 10;
constexpr uint32_t kMaxFrameSimMs = 200;
constexpr uint32_t kFadeInMs = 600;

struct GameLoop {
    GameLoop(SDL_Window* window, SDL_Renderer* renderer, AudioEngine& audio, FontSet& fonts, bool fast,
             bool arcade_flag, bool ai, bool ai2, bool menu, bool help_screen, int32_t start_slot,
             int32_t start_laps, bool fullscreen);
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    void run();
    void frame();
    void initial_setup();
    void poll_events();

    void draw_notice(const std::string& text, uint32_t now);
    void draw_status_text(TTF_Font* font, const std::string& text, int x, int y, SDL_Color colour);
    void set_notice(const std::string& text);

    SDL_Window* window;
    SDL_Renderer* renderer;
    AudioEngine& audio;
    FontSet& fonts;

    bool arcade;
    bool red_ai;
    bool blue_ai;
    bool running = true;
    bool opt_fast;
    bool opt_arcade;
    bool opt_menu;
    bool opt_help_screen;
    int32_t start_slot;
    int32_t start_laps;
    bool fullscreen;

    uint32_t step_accumulator_ms = 0;
    uint64_t sim_clock_ms = 0;
    uint32_t last_frame_ticks = 0;
    uint32_t fade_in_ticks = 0;

    bool vsync = true;
    bool show_fps = false;
    double fps = 0;
    TimedText status_notice;
    TimedText notice;
    double phys_scale;
    uint8_t keys_pressed[512] = {};

    // Steps run by the last frame, and its interpolation fraction (for tests
    // and the benchmarks; the frame itself derives them).
    int last_frame_steps = 0;
    double last_alpha = 0;
};

// Frame-rate smoothing: the first measurement is taken as it is.
double smooth_fps(double fps, uint32_t elapsed_ms);
