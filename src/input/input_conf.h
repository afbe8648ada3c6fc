// Gamepad bindings of the two players, read from the text file input.conf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GamepadConfig {
    bool present = false;  // a section for this player was read
    std::string device;    // joystick selector such as "js0"
    int32_t axis = -1;     // steering axis, -1 none
    int32_t hat = -1;      // steering hat, -1 none
    int32_t accelerate_button = -1;
    int32_t brake_button = -1;
};

// The decimal number that starts at the first digit of text ("button12" -> 12,
// "axis-1" -> 1); -1 when there is no digit or the number does not fit int32.
int32_t parse_index(const std::string& text);

// A line of input.conf the game cannot read as written, and what it expected
// there: "input.conf line 3: expected ']' to close the section name".
struct ConfProblem {
    int32_t line = 0;  // counted from 1
    std::string text;  // the whole message, without a line break
};

// Reads the [red] and [blue] sections of path. False when it is not a plain
// file or cannot be read; red and blue are then left as they were. Every line
// that does not read as a section or a setting is added to `problems` (when
// given); such a line still binds what the rules make of it.
bool read_input_conf(const std::string& path, GamepadConfig& red, GamepadConfig& blue,
                     std::vector<ConfProblem>* problems = nullptr);
