// Pacing frames to the display's refresh when vsync is asked for but the
// driver ignores it (presentation returns at once, as under Xvfb): without it
// the game, its menu and its intro would draw frames nobody sees. With vsync off (F9) frames run
// uncapped; with a driver that honours vsync the wait stays 0.
#pragma once

#include <cstdint>

struct FramePacer {
    double period_ms = 1000.0 / 60;
    uint32_t last_present = 0;  // wall-clock ms of the previous presentation
    bool has_last = false;
    int32_t fast_frames = 0;  // consecutive frames well under the period
    bool pacing = false;      // vsync found not to throttle
    double due_ms = 0;        // when the next paced frame is due
};

// The display's refresh rate in Hz, or 0 when unknown (60 is used then).
void set_refresh_rate(FramePacer& pacer, int32_t refresh_hz);

// Milliseconds to wait before presenting the frame that is ready at `now`.
// Frames that come in well under the refresh period for a few frames in a row
// mean presentation does not wait for the display; from then on frames are
// held to the period. Call once per frame, then present after the wait.
uint32_t frame_wait_ms(FramePacer& pacer, bool vsync, uint32_t now);

// Records that the frame was presented at `now` (after the wait).
void frame_presented(FramePacer& pacer, uint32_t now);

struct SDL_Renderer;
struct SDL_Window;
// The refresh rate of the display the window is on (60 when unknown).
void set_refresh_rate_of(FramePacer& pacer, SDL_Window* window);
// Waits for the frame's turn (frame_wait_ms on the wall clock), presents it
// and records it: every screen that draws frames in a loop (the race, the
// menu, the intro) presents through here, so none draws frames nobody sees.
void present_paced(SDL_Renderer* renderer, FramePacer& pacer, bool vsync);
