#include "audio/finish_demo.h"

#include <cstdio>

bool run_finish_demo(SDL_Renderer*, AudioEngine&) {
    std::fprintf(stderr, "-finish is not available in this build\n");
    return false;
}
