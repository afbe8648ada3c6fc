/*
 * Merges a player's ten key slots into one Controls value, applying the steering swap and the
 * accelerate inversion last.
 */
#include "input/keyboard_controls.h"

#include <utility>

Controls map_keyboard(const PlayerOptions& options, bool reversing, const uint8_t* held, const uint8_t* pressed,
                      const KeySlots& keys) {
    // Slots count from 1, the array from 0. An unused slot (0) or a code outside the state arrays
    // reads as up without touching them.
    auto down = [&](int slot) {
        int32_t code = keys[static_cast<size_t>(slot - 1)];
        if (code <= 0 || code >= kKeyStateSize) return false;
        return held[code] != 0 || pressed[code] != 0;
    };
    bool accelerate = down(1) || down(5) || down(9);
    bool handbrake = down(2) || down(6) || down(10);
    bool l = down(3) || down(7);
    bool r = down(4) || down(8);
    // while reversing the keys swap, so left always swings the nose anticlockwise
    if (options.swap_steer_reversing && reversing) std::swap(l, r);
    Controls c;
    c.accelerate = static_cast<uint8_t>(accelerate != (options.invert_accelerate != 0));
    c.handbrake = handbrake;
    c.left = l;
    c.right = r;
    return c;
}
