#pragma once

#include <SDL.h>

#include <string>

#include "render/font_set.h"

// The "-keyboard-test" screen: both players' driving keys, lit while held,
// and the walk through the combinations a race needs. Ends on Esc, on closing
// the window or after the last combination and Esc; returns the report, which
// the caller prints.
std::string run_keyboard_check(SDL_Renderer* renderer, const FontSet& fonts);
