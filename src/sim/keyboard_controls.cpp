/*
 * Merges each action's key slots into one flag, then lets the car's own settings and drive
 * direction alter steering and acceleration.
 */
#include "sim/keyboard_controls.h"

#include <utility>

void map_keyboard(Car& car, const uint8_t* held, const uint8_t* pressed, const KeySlots& keys) {
    auto down = [&](int slot) {
        int32_t code = keys[static_cast<size_t>(slot - 1)];
        // Code 0 or one past the arrays reads as up, before anything is indexed.
        if (code <= 0 || code >= kKeyStateSize) return false;
        return held[code] != 0 || pressed[code] != 0;
    };
    bool accelerate = down(1) || down(5) || down(9);
    bool handbrake = down(2) || down(6) || down(10);
    bool l = down(3) || down(7);
    bool r = down(4) || down(8);
    // while reversing the keys swap, so left always swings the nose anticlockwise
    if (car.swap_steer_reversing && car.state.drive < 0) std::swap(l, r);
    // Works as exclusive or: with invert_accelerate set, no key held means full throttle.
    car.controls.accelerate = static_cast<uint8_t>(accelerate != (car.invert_accelerate != 0));
    car.controls.handbrake = handbrake;
    car.controls.left = l;
    car.controls.right = r;
}
