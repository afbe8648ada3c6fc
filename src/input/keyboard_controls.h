// Both players share one keyboard; each has ten scancode slots.
#pragma once

#include <array>
#include <cstdint>

#include "input/player_options.h"
#include "sim/car.h"

// Slots 1-4: accelerate, handbrake, left, right; 5-8 the same again; 9 a third
// accelerate key, 10 a third handbrake key. 0 marks an unused slot.
using KeySlots = std::array<int32_t, 10>;

// Scancode arrays (held state and this frame's presses) have this many entries.
constexpr int32_t kKeyStateSize = 512;

// F, C, Z, X
constexpr KeySlots kRedKeys = {9, 6, 29, 27, 0, 0, 0, 0, 0, 0};
// keypad Enter, keypad period, keypad 1, keypad 2; apostrophe, slash, comma,
// period; Return; right Shift
constexpr KeySlots kBlueKeys = {88, 99, 89, 90, 52, 56, 54, 55, 40, 229};

// A key counts as down when held or pressed during this frame, so a tap that
// was released before the frame still acts once. Both arrays have
// kKeyStateSize entries. `reversing`: the car's drive is below 0.
Controls map_keyboard(const PlayerOptions& options, bool reversing, const uint8_t* held, const uint8_t* pressed,
                      const KeySlots& keys);
