/*
 * Adapts SDL's millisecond clock, delay and preferences folder to plain functions, and registers
 * them with the lower layers in one call.
 */
#include "app/sdl_platform.h"

#include <SDL.h>

#include <string>

#include "base/clock.h"
#include "store/data_path.h"

namespace {

uint32_t sdl_ticks() {
    return SDL_GetTicks();
}

void sdl_wait(uint32_t ms) {
    SDL_Delay(ms);
}

std::string sdl_pref_path() {
    std::string result;
    // The returned string belongs to the caller, so it is copied, then freed; null leaves the path
    // empty.
    if (char* pref = SDL_GetPrefPath("", "Dustlap")) {
        result = pref;
        SDL_free(pref);
    }
    return result;
}

}  // namespace

void install_sdl_platform() {
    set_platform_clock(sdl_ticks, sdl_wait);
    set_data_dir_source(sdl_pref_path);
}
