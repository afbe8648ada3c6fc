// The fonts every drawing piece shares, opened once at start-up at the real
// output resolution; text is placed in logical pixels by dividing by `scale`.
#pragma once

#include <SDL_ttf.h>

struct FontSet {
    TTF_Font* sans13 = nullptr;
    TTF_Font* mono14 = nullptr;
    TTF_Font* mono20 = nullptr;
    TTF_Font* mono90 = nullptr;
    TTF_Font* sans40 = nullptr;
    TTF_Font* brush34 = nullptr;
    TTF_Font* sans96 = nullptr;
    // The results' rows and the game-over line: the HUD's face at a size
    // that reads across the room.
    TTF_Font* sans20 = nullptr;
    double scale = 1.0;
};

// Output pixels per logical pixel for a renderer output height (logical 720).
double phys_scale_for_height(int output_height);
// points x scale rounded to the nearest integer, at least 6.
int font_pixel_size(int points, double scale);

// Opens one font; a missing font ends the program at once with a failure
// status (the game cannot draw without it).
TTF_Font* open_font(const char* file, int points, double scale);
// Opens the eight fonts in table order.
void open_font_set(FontSet& fonts, double scale);
void close_font_set(FontSet& fonts);
