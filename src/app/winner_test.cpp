/*
 * Runs a loop of poll, draw and present. The frame function returns before drawing when it meets
 * Esc or a quit, so that last frame is never presented and later events stay queued.
 */
#include "app/winner_test.h"

#include "render/hud.h"

bool winner_test_frame(SDL_Renderer* renderer, const FontSet& fonts) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return false;
        if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return false;
    }
    SDL_SetRenderDrawColor(renderer, 38, 86, 50, 255);
    SDL_RenderClear(renderer);
    draw_winner(renderer, ViewRect{0, 0, 640, 720}, fonts, 255);
    draw_divider(renderer, 1280, 720);
    return true;
}

void run_winner_test(SDL_Renderer* renderer, const FontSet& fonts) {
    while (winner_test_frame(renderer, fonts)) SDL_RenderPresent(renderer);
}
