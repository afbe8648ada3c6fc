// Keys are read by their place on the keyboard (SDL scancodes); what is
// printed on that place depends on the player's layout. These name a place
// as the player's own keyboard does, so that on AZERTY the key red turns left
// with is called "W", not "Z".
#pragma once

#include <cstdint>
#include <string>

// The name a layout gives the key at a place; empty when it gives none.
using KeyNamer = std::string (*)(int32_t scancode);

// As SDL reads the layout of the keyboard in use.
std::string layout_key_name(int32_t scancode);

// Whether the key at this place is named by the layout: the letters, digits
// and punctuation of the main block. Keypad, function, arrow and modifier
// keys are called the same on every layout.
bool named_by_layout(int32_t scancode);

// The name a US layout gives such a place ("Z", ";", "'"), empty for others.
std::string us_key_name(int32_t scancode);

// The label for a key shown as `us_label` on a US keyboard: what `names`
// calls it when it is named by the layout and the name is a short one in
// Latin letters (the game's fonts cover those), else `us_label`.
std::string layout_label(int32_t scancode, const std::string& us_label, KeyNamer names = layout_key_name);
