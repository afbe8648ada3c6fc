// The cars' sprites and ghost sprites decoded, outlined and shrunk on a thread
// while the first track loads; only the uploads are left to the frame's thread.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "render/ghost_sprite.h"

struct CarArt {
    const char* file;
    const char* label;  // as the failure line names it
    uint32_t ghost_outline;
};
constexpr CarArt kCarArt[2] = {{"art/red4.png", "red2", RED_GHOST_OUTLINE},
                               {"art/blue4.png", "blue2", BLUE_GHOST_OUTLINE}};

// Starts preparing both cars' art for this renderer's sprite size.
void preload_car_art(SDL_Renderer* renderer);

// What load_sprite_texture and load_ghost_sprite give for the art: from the
// preload when it was made for this renderer's sprite size and came out whole,
// else loaded here and now (so that a failure sets SDL's error as it always did).
SDL_Texture* car_sprite(SDL_Renderer* renderer, const CarArt& art);
SDL_Texture* car_ghost_sprite(SDL_Renderer* renderer, const CarArt& art);
