// What is drawn over the race besides the HUD: the centred notice of the
// in-race toggles, the small status line (VSYNC), the frame rate (F8), the
// panel of problems the players should know about, and the fade-in from
// black after the menu.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/font_set.h"
#include "render/problem_notice.h"

// A text shown until a wall-clock time.
struct TimedText {
    std::string text;
    uint32_t until = 0;
};

constexpr uint32_t kFadeInMs = 600;

class Overlays {
  public:
    Overlays(SDL_Renderer* renderer, const FontSet& fonts)
        : renderer_(renderer), fonts_(fonts), scale_(fonts.scale > 0 ? fonts.scale : 1.0) {}

    // The centred notice for a second from `now`; the status line for two.
    void notify(const std::string& text, uint32_t now);
    void set_status(const std::string& text, uint32_t now);
    // Shown until `until`, fading over its last 200 ms.
    void notify_until(const std::string& text, uint32_t until) { notice_ = TimedText{text, until}; }
    void toggle_fps() { show_fps_ = !show_fps_; }
    // Frame-rate smoothing, once a frame with its length.
    void measure_frame(uint32_t elapsed_ms);
    // The fade from black starts at `now`; 0: none.
    void fade_in_from(uint32_t now) { fade_in_ticks_ = now; }
    ProblemNotice& problems() { return problems_; }
    // Lines that stay under the notice's place until replaced (what a
    // network race is waiting for); none when empty.
    void set_lines(std::vector<std::string> lines) { lines_ = std::move(lines); }
    const std::vector<std::string>& lines() const { return lines_; }

    // Everything due at `now`, over what is drawn already.
    void draw(uint32_t now);
    // The notice alone (tests measure its fade).
    void draw_notice(uint32_t now);

    const TimedText& notice() const { return notice_; }
    const TimedText& status() const { return status_; }
    double fps() const { return fps_; }
    bool showing_fps() const { return show_fps_; }
    uint32_t fade_in_ticks() const { return fade_in_ticks_; }

  private:
    void draw_status_text(TTF_Font* font, const std::string& text, int x, int y, uint32_t colour);

    SDL_Renderer* renderer_;
    const FontSet& fonts_;
    double scale_;  // pixels per logical pixel
    void draw_lines();

    TimedText notice_, status_;
    std::vector<std::string> lines_;
    ProblemNotice problems_;
    bool show_fps_ = false;
    double fps_ = 0;
    uint32_t fade_in_ticks_ = 0;
};

// Frame-rate smoothing: the first measurement is taken as it is.
double smooth_fps(double fps, uint32_t elapsed_ms);
