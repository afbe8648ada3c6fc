// Stands in for the drawn key-bindings help screen until it lands: a dark blue
// page with one line of text, so the menu's help phases can be used and seen.
#include <SDL_ttf.h>

#include <cmath>

#include "frontend/help_screen.h"

// Shows a centred caption on a plain page and fades by scaling the colours themselves, with no
// dark overlay. The caption texture stays in the caller's cache until the output size changes. It
// defines the same two functions as help_screen.cpp, so a program can link only one of the two.
void draw_help_screen(SDL_Renderer* renderer, int logical_w, int logical_h, HelpScreenCache& cache, float opacity) {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    if (!cache.texture || cache.width != out_w || cache.height != out_h) {
        release_help_screen(cache);
        // One eighteenth of the output height, at least 8: 1080 gives 60.
        int size = std::max(8, static_cast<int>(std::lround(out_h / 18.0)));
        if (TTF_Font* font = TTF_OpenFont("art/fonts/Quango-xlVR.otf", size)) {
            if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, "Key bindings", SDL_Color{235, 240, 255, 255})) {
                cache.texture = SDL_CreateTextureFromSurface(renderer, s);
                SDL_FreeSurface(s);
            }
            TTF_CloseFont(font);
        }
        // Stored even when no texture was made; the null texture alone triggers another try next
        // frame.
        cache.width = out_w;
        cache.height = out_h;
    }
    // At 0.5 the page is (6, 11, 30) and the caption's modulation 127.
    float o = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, static_cast<uint8_t>(12 * o), static_cast<uint8_t>(22 * o),
                           static_cast<uint8_t>(60 * o), 255);
    SDL_RenderClear(renderer);
    if (cache.texture) {
        int w = 0, h = 0;
        // The cache holds the output's size, so the caption's own size comes from the texture.
        SDL_QueryTexture(cache.texture, nullptr, nullptr, &w, &h);
        SDL_Rect d{(out_w - w) / 2, (out_h - h) / 2, w, h};
        uint8_t m = static_cast<uint8_t>(255 * o);
        SDL_SetTextureColorMod(cache.texture, m, m, m);
        SDL_RenderCopy(renderer, cache.texture, nullptr, &d);
    }
    SDL_RenderSetLogicalSize(renderer, logical_w, logical_h);
    SDL_RenderPresent(renderer);
}

void release_help_screen(HelpScreenCache& cache) {
    if (cache.texture) SDL_DestroyTexture(cache.texture);
    cache = HelpScreenCache{};
}
