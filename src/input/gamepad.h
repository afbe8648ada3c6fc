// A player's bound joystick: opened once at set-up, polled every frame and
// merged into the car's controls on top of the keyboard.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/input_conf.h"
#include "sim/car.h"

// SDL's own name for the joystick, declared here as SDL declares it.
typedef struct _SDL_Joystick SDL_Joystick;  // NOLINT(bugprone-reserved-identifier)

struct Gamepad {
    bool present = false;
    std::string device;
    int32_t axis = -1;
    int32_t hat = -1;
    int32_t accelerate_button = -1;
    int32_t brake_button = -1;
    SDL_Joystick* joystick = nullptr;  // owned; null while unbound

    Gamepad() = default;
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;
    Gamepad(Gamepad&& other) noexcept;
    Gamepad& operator=(Gamepad&& other) noexcept;
};

// Sticks beyond this distance from the centre steer.
constexpr int32_t GAMEPAD_AXIS_THRESHOLD = 8000;

// Copies the binding and opens its joystick. Prints the one line about the
// outcome (the binding on out, a failure on err); nothing for a player
// without a section or a device. True when a joystick is now held.
bool open_gamepad(Gamepad& pad, const GamepadConfig& config, std::FILE* out = stdout, std::FILE* err = stderr);

// The set-up step: reads the bindings from conf_path (normally "input.conf")
// and opens red and then blue. A missing or unreadable file leaves both
// unbound and prints nothing. Each line of the file that could not be read is
// printed on `err` and returned, for the players to see on screen.
std::vector<std::string> open_gamepads(const std::string& conf_path, Gamepad& red, Gamepad& blue,
                                       std::FILE* err = stderr);

// Releases the joystick (if any); the binding fields stay.
void close_gamepad(Gamepad& pad);

// Fetches fresh joystick state when the pad holds a joystick.
void update_gamepad(Gamepad& pad);

// Sets (never clears) accelerate, handbrake, left and right from the pad.
// With swap_steer_reversing and reversing, left and right trade places as they
// do on the keyboard.
void apply_gamepad(const Gamepad& pad, Controls& controls, bool swap_steer_reversing, bool reversing);
