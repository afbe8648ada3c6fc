// A card picture for a track without a picture of its own: its grid drawn in
// the colours of the in-race grid view.
#pragma once

#include <SDL.h>

#include "track/track.h"

// An RGBA32 surface at most `target_h` pixels high (at least 1) and eight
// times that wide, with the grid's aspect: a larger grid is averaged over the
// cells each pixel covers, a smaller one enlarged by a whole factor (each cell
// a square of pixels, as sharp as the grid), so it may come out a little less
// high. Null when the grid is empty or the surface cannot be made.
SDL_Surface* grid_thumbnail(const Track& track, int target_h);
