// Drawing straight into the software renderer's window. There the renderer
// draws every copy and triangle into the window's own surface, each with a
// set-up of its own (a blit mapped, a temporary surface for a blended
// triangle) that for the many small pieces of a race frame costs far more
// than the pixels. The track tiles and the skid marks write the window's
// pixels themselves instead, exactly where and as the renderer would put them.
#pragma once

#include <SDL.h>

#include <cstdint>

struct WindowPixels {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0, w = 0, h = 0;
    Uint32 format = 0;  // 4 bytes a pixel
    // the renderer's viewport in output pixels, and output pixels per logical one
    SDL_Rect viewport{};
    float scale_x = 1, scale_y = 1;
    uint32_t black = 0;  // as the renderer's clear writes it
};

// On by default. Off, everything is drawn through the renderer, as on GL
// (tests compare the two).
void allow_window_drawing(bool allow);

// The window's pixels when the renderer draws into them: the software
// renderer, no render target, no clip rectangle, a logical size, 4-byte
// pixels. What was queued before is drawn first, so that what is written next
// lies over it. False, with nothing drawn, where the renderer is to draw.
bool window_pixels(SDL_Renderer* renderer, WindowPixels& out);

// Black where `covered` leaves `area` (both in output pixels) uncovered.
void fill_black_around(const WindowPixels& window, const SDL_Rect& area, const SDL_Rect& covered);

// Black around the renderer's viewport (the bars of a window of another
// aspect), for a frame whose drawing paints every pixel of the viewport.
// False where the window cannot be reached; the caller then clears it all.
bool clear_outside_viewport(SDL_Renderer* renderer);

// `logical` filled with `colour` over what lies there, as SDL_RenderFillRect
// fills it in the blend mode: straight into the window where it can be
// reached, else through the renderer (which is left in the blend mode).
void fill_blended(SDL_Renderer* renderer, const SDL_Rect& logical, SDL_Color colour);

// The renderer's clip rectangle for `logical` (in logical pixels) as it cuts
// its drawing: scaled, its corner rounded down and its size up, moved into
// the viewport and cut to it.
SDL_Rect window_clip(const WindowPixels& window, const SDL_Rect& logical);

// A triangle of one colour whose alpha varies across it, blended over the
// window's pixels inside `clip` as the software renderer draws a blended
// triangle: corners at whole output pixels (given in halves, as the renderer
// keeps them), the pixels whose centres lie inside by the top-left rule,
// alpha interpolated from the corners' and rounded down, then mixed as its
// blitter mixes a pixel of that alpha.
struct BlendCorner {
    int32_t x2 = 0, y2 = 0;  // output pixels times two
    uint8_t alpha = 0;
};
void blend_triangle(const WindowPixels& window, const SDL_Rect& clip, const BlendCorner& c0, const BlendCorner& c1,
                    const BlendCorner& c2, uint8_t r, uint8_t g, uint8_t b);
