#include "render/ghost_tuner.h"

#include <cstdio>

bool run_ghost_tuner(SDL_Window*, SDL_Renderer*) {
    std::fprintf(stderr, "-test-ghost is not available in this build\n");
    return false;
}
