// What the two players hold: the shared keyboard (held keys and the keys
// pressed during this frame's events), their gamepads and their options
// (F3 to F6), turned into each car's controls once a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/gamepad.h"
#include "input/keyboard_controls.h"
#include "input/player_options.h"
#include "race/race_state.h"

class PlayerInputs {
  public:
    // Binds the gamepads from the configuration file; the lines of what was
    // wrong with it, if anything (for the players to see).
    std::vector<std::string> open_gamepads(const std::string& conf_path);

    // A new frame's event polling begins: no key pressed yet.
    void begin_events();
    // A key-down event: it counts as held for this frame even when released
    // before the controls are read.
    void key_down(int32_t scancode);
    // The keyboard state to read instead of SDL's (tests); null for SDL's.
    void hold_keys(const uint8_t* state) { keyboard_override_ = state; }
    bool pressed(int32_t scancode) const;

    // The players' controls for this frame: keyboard, then gamepads, each as
    // that player's options say.
    void read(const RaceState& race, Controls& red, Controls& blue);
    // One car driven from both players' keys and gamepads at once (a
    // network race: whoever sits at this computer drives its one car);
    // `reversing` as that car's drive is below 0.
    Controls read_one(bool reversing);

    PlayerOptions& options(int player) { return player == 1 ? red_options_ : blue_options_; }
    const PlayerOptions& options(int player) const { return player == 1 ? red_options_ : blue_options_; }

  private:
    Gamepad red_pad_, blue_pad_;
    PlayerOptions red_options_, blue_options_;
    uint8_t keys_pressed_[kKeyStateSize] = {};
    const uint8_t* keyboard_override_ = nullptr;
};
