#pragma once

#include <SDL.h>

#include "render/font_set.h"

// The "-winner" test screen: the winner banner and the divider until Esc or
// the window is closed.
void run_winner_test(SDL_Renderer* renderer, const FontSet& fonts);
