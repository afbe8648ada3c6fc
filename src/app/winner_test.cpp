#include "app/winner_test.h"

#include <cstdio>

void run_winner_test(SDL_Renderer*, const FontSet&) {
    std::fprintf(stderr, "-winner is not available in this build\n");
}
