/*
 * Redraws one fixed frame, the winner banner in the left half of a 1280 by 720 layout plus the
 * divider, emptying the event queue first each time round.
 */
#include "app/winner_test.h"

#include "render/hud.h"

void run_winner_test(SDL_Renderer* renderer, const FontSet& fonts) {
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return;
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) return;
        }
        SDL_SetRenderDrawColor(renderer, 38, 86, 50, 255);
        SDL_RenderClear(renderer);
        draw_winner(renderer, ViewRect{0, 0, 640, 720}, fonts, 255);
        draw_divider(renderer, 1280, 720);
        SDL_RenderPresent(renderer);
    }
}
