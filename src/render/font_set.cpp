/*
 * Opens the HUD's fonts at pixel sizes that follow the output height, and closes them again.
 */
#include "render/font_set.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "render/text_cache.h"

// The point sizes are meant for a height of 720: at 1080 the scale is 1.5, and a 13 point font
// opens at 19.5, rounded to 20 pixels.
double phys_scale_for_height(int output_height) {
    if (output_height < 1) return 1.0;
    return output_height / 720.0;
}

int font_pixel_size(int points, double scale) {
    int px = static_cast<int>(std::lround(points * scale));
    return px < 6 ? 6 : px;
}

// Does not return on failure, so callers need no null check. _Exit runs no destructors or exit
// handlers.
TTF_Font* open_font(const char* file, int points, double scale) {
    TTF_Font* font = TTF_OpenFont(file, font_pixel_size(points, scale));
    if (!font) {
        std::fprintf(stderr, "FATAL: cannot open font %s: %s\n", file, TTF_GetError());
        std::fflush(stderr);
        std::_Exit(1);
    }
    return font;
}

// Overwrites the handles without closing them, so a set that is already open must go through
// close_font_set first.
void open_font_set(FontSet& f, double scale) {
    const char* sans = "art/fonts/Montserrat-Black.otf";
    const char* mono = "art/fonts/LiberationMono-Bold.ttf";
    f.sans13 = open_font(sans, 13, scale);
    f.mono14 = open_font(mono, 14, scale);
    f.mono20 = open_font(mono, 20, scale);
    f.mono90 = open_font(mono, 90, scale);
    f.sans40 = open_font(sans, 40, scale);
    f.brush34 = open_font("art/fonts/RocketBrush-DYwyW.otf", 34, scale);
    f.sans96 = open_font(sans, 96, scale);
    f.sans20 = open_font(sans, 20, scale);
    f.scale = scale;
}

void close_font_set(FontSet& f) {
    // Cleared while the fonts are still open, so that no cached text outlives the font it was made
    // with.
    clear_text_cache();
    for (TTF_Font** slot : {&f.sans13, &f.mono14, &f.mono20, &f.mono90, &f.sans40, &f.brush34, &f.sans96, &f.sans20}) {
        if (*slot) TTF_CloseFont(*slot);
        *slot = nullptr;
    }
}
