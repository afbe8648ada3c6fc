#pragma once

#include <SDL.h>

struct AudioEngine;

// The "-finish" sound test: the finish sequence on its own. false when the
// window was closed.
bool run_finish_demo(SDL_Renderer* renderer, AudioEngine& engine);
