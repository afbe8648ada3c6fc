#pragma once

#include <SDL.h>

// The "-test-ghost" tuner. false when the window was closed, true on Esc.
bool run_ghost_tuner(SDL_Window* window, SDL_Renderer* renderer);
