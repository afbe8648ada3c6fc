/*
 * Turns keyboard and gamepad state into controls, either one set per car or both players' devices
 * merged for a single car. Each frame begin_events must clear the pressed keys before key_down
 * records new ones, and read or read_one comes after, so a quick tap still counts.
 */
#include "app/player_inputs.h"

#include <SDL.h>

#include <cstring>

std::vector<std::string> PlayerInputs::open_gamepads(const std::string& conf_path) {
    // The leading colons reach the free function; without them the name would find this
    // one-argument method.
    return ::open_gamepads(conf_path, red_pad_, blue_pad_);
}

void PlayerInputs::begin_events() {
    std::memset(keys_pressed_, 0, sizeof keys_pressed_);
}

void PlayerInputs::key_down(int32_t scancode) {
    if (scancode >= 0 && scancode < kKeyStateSize) keys_pressed_[scancode] = 1;
}

bool PlayerInputs::pressed(int32_t scancode) const {
    return scancode >= 0 && scancode < kKeyStateSize && keys_pressed_[scancode] != 0;
}

void PlayerInputs::read(const RaceState& race, Controls& red, Controls& blue) {
    const uint8_t* held = keyboard_override_ ? keyboard_override_ : SDL_GetKeyboardState(nullptr);
    // Each car's own drive sign decides its reversing flag, which the steering swap option depends
    // on.
    const bool red_back = race.red.car.state.drive < 0, blue_back = race.blue.car.state.drive < 0;
    red = map_keyboard(red_options_, red_back, held, keys_pressed_, kRedKeys);
    blue = map_keyboard(blue_options_, blue_back, held, keys_pressed_, kBlueKeys);
    update_gamepad(red_pad_);
    update_gamepad(blue_pad_);
    apply_gamepad(red_pad_, red, red_options_.swap_steer_reversing, red_back);
    apply_gamepad(blue_pad_, blue, blue_options_.swap_steer_reversing, blue_back);
}

Controls PlayerInputs::read_one(bool reversing) {
    const uint8_t* held = keyboard_override_ ? keyboard_override_ : SDL_GetKeyboardState(nullptr);
    Controls a = map_keyboard(red_options_, reversing, held, keys_pressed_, kRedKeys);
    Controls b = map_keyboard(blue_options_, reversing, held, keys_pressed_, kBlueKeys);
    update_gamepad(red_pad_);
    update_gamepad(blue_pad_);
    apply_gamepad(red_pad_, a, red_options_.swap_steer_reversing, reversing);
    apply_gamepad(blue_pad_, b, blue_options_.swap_steer_reversing, reversing);
    // Merged only after each player's own options were applied, so differing steering swaps still
    // work. Any device can set a control, and left and right may both be set.
    Controls c;
    c.accelerate = a.accelerate | b.accelerate;
    c.handbrake = a.handbrake | b.handbrake;
    c.left = a.left | b.left;
    c.right = a.right | b.right;
    return c;
}
