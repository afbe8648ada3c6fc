// The digit keys choose track slots, in the menu and in a race: 1 to 9 the
// first nine, then 0 a tenth, as far as there are slots.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "track/track_slots.h"

// The slot a key chooses, or 0 for any other key.
inline int32_t slot_of_key(int32_t scancode) {
    if (scancode < SDL_SCANCODE_1 || scancode > SDL_SCANCODE_0) return 0;
    const int32_t slot = scancode - SDL_SCANCODE_1 + 1;
    return is_track_slot(slot) ? slot : 0;
}
