#include "render/frame_pacing.h"

#include <SDL.h>

#include <cmath>

#include "base/clock.h"

namespace {
// A frame shorter than this share of the period cannot have waited for the
// display; this many of them in a row switch pacing on.
constexpr double kFastShare = 0.75;
constexpr int32_t kFastFramesToPace = 3;
}  // namespace

void set_refresh_rate(FramePacer& pacer, int32_t refresh_hz) {
    pacer.period_ms = 1000.0 / (refresh_hz > 0 ? refresh_hz : 60);
}

uint32_t frame_wait_ms(FramePacer& pacer, bool vsync, uint32_t now) {
    if (!vsync) {
        pacer.pacing = false;
        pacer.fast_frames = 0;
        return 0;
    }
    if (!pacer.has_last) return 0;
    if (!pacer.pacing) {
        const uint32_t interval = now - pacer.last_present;
        pacer.fast_frames = interval < kFastShare * pacer.period_ms ? pacer.fast_frames + 1 : 0;
        if (pacer.fast_frames < kFastFramesToPace) return 0;
        pacer.pacing = true;
        pacer.due_ms = pacer.last_present + pacer.period_ms;
    } else {
        pacer.due_ms += pacer.period_ms;
    }
    // A frame that is already late starts the schedule again from now, rather
    // than hurrying the next frames to catch up.
    // (Also after the tick counter wraps, so a wait never exceeds a period.)
    const double late = now - pacer.due_ms;
    if (late >= 0 || -late > 2 * pacer.period_ms) {
        if (late > pacer.period_ms || -late > 2 * pacer.period_ms) pacer.due_ms = now;
        return 0;
    }
    return static_cast<uint32_t>(std::floor(pacer.due_ms - now));
}

void frame_presented(FramePacer& pacer, uint32_t now) {
    pacer.last_present = now;
    pacer.has_last = true;
}

void set_refresh_rate_of(FramePacer& pacer, SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
    set_refresh_rate(pacer, display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
}

void present_paced(SDL_Renderer* renderer, FramePacer& pacer, bool vsync) {
    wait_ticks(frame_wait_ms(pacer, vsync, now_ticks()));
    SDL_RenderPresent(renderer);
    frame_presented(pacer, now_ticks());
}
