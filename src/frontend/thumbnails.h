// The small pictures of the tracks in the menu: each track's picture (the
// track file's path with ".png"), scaled to a fixed height and kept in a cache
// folder so later visits load the scaled copy.
#pragma once

#include <SDL.h>

#include <array>
#include <string>

#include "base/install_paths.h"
#include "track/track_slots.h"

// The one way the menu loads a picture file: only a regular file (or a link
// to one) is opened, so a FIFO named like a picture cannot block, and only a
// PNG whose header declares a size within the game's limits is decoded. Null
// with SDL's error set on failure.
SDL_Surface* load_picture(const std::string& path);

// Slot -> the picture beside the slot's track file when there is one; empty
// strings for the rest (and for index 0).
PerSlot<std::string> find_track_images();

// Alpha-weighted area average to w2 x h2; a new RGBA32 surface or null.
SDL_Surface* area_downscale(SDL_Surface* source, int w2, int h2);

// Makes the texture of the picture at `target_h` output pixels high (never
// enlarged), through the cache. `texture` is released first; on success it
// holds the new texture and w, h its logical size (pixels / scale). On failure
// it is null, w = h = 0 and SDL's error says why. The cached copy is named as
// the picture unless `cache_name` names it (pictures of one name from two
// folders must not share a copy).
bool make_thumbnail(SDL_Renderer* renderer, const std::string& image_path, int target_h, double scale,
                    SDL_Texture*& texture, int& w, int& h, const std::string& cache_name = std::string());
