// Textures of rendered text lines, kept while they are drawn frame after frame,
// so that a HUD text that has not changed since the last frame costs no new
// rendering or texture upload. Bounded in entries and pixels; the least
// recently used lines go first.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>

struct CachedText {
    SDL_Texture* texture = nullptr;  // owned by the cache; valid through the next three cache calls
    int32_t w = 0, h = 0;            // rendered size in pixels
};

// The blended rendering of `text` in `font` and `color`; an empty result when
// rendering or the texture fails (nothing is kept then).
CachedText cached_text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, SDL_Color color);

// A kept texture under any key the caller makes (banner texts keep their
// bevelled face and outline this way); `make` runs only on a miss and returns
// the texture with its size, or a null texture.
using MakeTexture = CachedText (*)(SDL_Renderer* renderer, void* context);
CachedText cached_texture(SDL_Renderer* renderer, const std::string& key, MakeTexture make, void* context);

// Destroys every kept texture. Called when fonts are closed, as a later font
// may reuse a closed one's address, and before a renderer goes.
void clear_text_cache();

// Entries kept now (tests).
size_t text_cache_size();
