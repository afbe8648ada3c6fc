// What each player may change about how the keys drive the car (F3 to F6 in
// a race); read where the keyboard and the gamepad are turned into controls.
#pragma once

#include <cstdint>

struct PlayerOptions {
    // Left and right trade places while the car reverses, so left always
    // swings the nose anticlockwise on the screen.
    uint8_t swap_steer_reversing = 1;
    // The accelerate key reads inverted: released accelerates, held brakes.
    uint8_t invert_accelerate = 0;
};
