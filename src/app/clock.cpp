/*
 * Routes time reads and waits through one replaceable function pointer, falling back to SDL.
 */
#include "app/clock.h"

#include <SDL.h>

namespace {
TickSource g_source = nullptr;
}

uint32_t now_ticks() {
    return g_source ? g_source() : SDL_GetTicks();
}

void set_tick_source(TickSource source) {
    g_source = source;
}

void wait_ticks(uint32_t ms) {
    if (!g_source && ms > 0) SDL_Delay(ms);
}
