#pragma once

#include <SDL.h>

#include "render/font_set.h"

// The "-winner" test screen: the winner banner and the divider until Esc or
// the window is closed.
void run_winner_test(SDL_Renderer* renderer, const FontSet& fonts);

// One frame of it: the pending events, then the screen drawn (not presented).
// False once Esc or a quit has ended it; other keys leave it up.
bool winner_test_frame(SDL_Renderer* renderer, const FontSet& fonts);
