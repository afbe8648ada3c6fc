// The outline ghost sprite: the car art in grey with a band of the player's
// colour along every edge, so a replayed lap reads as "not a real car".
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr uint32_t RED_GHOST_OUTLINE = 0xFF030076u;   // 118, 0, 3
constexpr uint32_t BLUE_GHOST_OUTLINE = 0xFF981902u;  // 2, 25, 152
constexpr int GHOST_OUTLINE_K = 35;                   // pixels of the art as stored

// New RGBA32 surface (owned by the caller): every pixel with alpha > 0 turned
// grey, and those closer than K to a transparent pixel or the image border
// given the outline colour. Null when the input is null or cannot be converted.
SDL_Surface* make_ghost_surface(SDL_Surface* surface, int k, uint32_t outline_color);
// The game's ghost sprite from a car art file, downscaled like the car sprite.
SDL_Texture* load_ghost_sprite(SDL_Renderer* renderer, const char* path, uint32_t outline_color);
// Black where alpha is above the threshold, transparent elsewhere.
SDL_Texture* make_alpha_mask_texture(SDL_Renderer* renderer, SDL_Surface* surface, int threshold);
// Draws the texture as large as fits into rect, aspect kept, centred.
void draw_fitted(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& rect);
