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

// The heights the build makes thumbnails of the shipped pictures at: the
// menu's 130 logical units on 720p, 1080p, 1440p and 2160p outputs.
constexpr int kShippedThumbnailHeights[] = {130, 195, 260, 390};
// Where the game's own thumbnail of the picture at that height lies: the
// folder "thumbs" beside the picture, e.g. tracks/thumbs/1_meadow_loop.195.png.
std::string shipped_thumbnail_path(const std::string& image_path, int height);

// The thumbnail of a picture at `target_h` pixels high (never enlarged): an
// RGBA32 surface, area-averaged. Null when it cannot be made.
SDL_Surface* scale_for_thumbnail(SDL_Surface* picture, int target_h);

// The thumbnail as a surface, without a renderer (any thread may make one):
// the cached copy when it is fresh and of the right size, else the shipped
// one of that height, else one made from the lowest shipped height above it,
// else one made from the picture; what was made is kept in the cache. Null
// with SDL's error set on failure.
SDL_Surface* thumbnail_surface(const std::string& image_path, int target_h);
// Whether thumbnail_surface gets by without decoding the picture itself.
bool thumbnail_is_quick(const std::string& image_path, int target_h);
// The surface as the menu's texture: linear scaling, alpha blending; w, h its
// logical size (pixels / scale). `texture` is released first.
bool thumbnail_texture(SDL_Renderer* renderer, SDL_Surface* surface, double scale, SDL_Texture*& texture, int& w,
                       int& h);

// Makes the texture of the picture at `target_h` output pixels high (never
// enlarged), through the cache. `texture` is released first; on success it
// holds the new texture and w, h its logical size (pixels / scale). On failure
// it is null, w = h = 0 and SDL's error says why.
bool make_thumbnail(SDL_Renderer* renderer, const std::string& image_path, int target_h, double scale,
                    SDL_Texture*& texture, int& w, int& h);
