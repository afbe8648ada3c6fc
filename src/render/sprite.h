// Car sprites: an image downscaled once, with an alpha-weighted area filter,
// to about the size it is drawn at, so the renderer only scales a little.
#pragma once

#include <SDL.h>

#include <cstdint>

// Longer side of a sprite for this renderer: 44 at a 720-pixel-high output,
// growing with the output height, never below 32.
int32_t sprite_target_side(SDL_Renderer* renderer);
// A new RGBA32 surface of dw x dh whose pixels are the alpha-weighted average of
// the source area each covers (transparent surroundings do not darken edges).
SDL_Surface* area_filter_surface(SDL_Surface* source, int dw, int dh);
// Texture of the surface downscaled to the sprite size (or as it is when it is
// already small enough); the caller keeps its surface. Null on failure.
SDL_Texture* make_sprite_texture(SDL_Renderer* renderer, SDL_Surface* surface);
// The surface make_sprite_texture uploads for a sprite side of `side`: a new
// surface (owned by the caller), or null.
SDL_Surface* sprite_sized_surface(SDL_Surface* surface, int32_t side);
SDL_Texture* load_sprite_texture(SDL_Renderer* renderer, const char* path);
// Loads an image as an RGBA32 surface (byte order R, G, B, A), or null.
SDL_Surface* load_rgba_surface(const char* path);
