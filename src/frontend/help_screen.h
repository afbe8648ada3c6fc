// The drawn key-bindings help screen the menu cross-fades to.
#pragma once

#include <SDL.h>

// The static picture, rendered once per output size and kept by the caller
// between frames.
struct HelpScreenCache {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

// Draws and presents one frame of the help screen. Opacity 1 shows it fully,
// 0..1 darkens it towards black, a negative opacity gives full black. The
// renderer's logical size is switched off while drawing and restored to
// logical_w x logical_h afterwards.
void draw_help_screen(SDL_Renderer* renderer, int logical_w, int logical_h, HelpScreenCache& cache, float opacity);

// Destroys the cached texture.
void release_help_screen(HelpScreenCache& cache);
