// The track picture drawn from a copy already at the view's pixels per cell at
// output resolution, so the copy made every frame is one to one: no filtering
// and, the tiles being opaque, no blending.
//
// Why tiles in a per-view ring rather than one scaled copy of the whole track:
// at high zoom and output sizes such a copy runs to hundreds of megabytes. A
// view instead keeps (view width / tile + 1) x (view height / tile + 1) tiles
// of 128 x 128 output pixels in one texture, tile (i, j) always in slot
// (i mod slots_x, j mod slots_y): any view-sized window of tiles lands in
// distinct slots, so memory stays about one view's worth of pixels whatever the
// track, picture or zoom, and only the tiles that scroll into view are made.
// A tile is a linear copy of the picture at exactly the mapping a whole-track
// stretch would use; while the track is drawn at less than half the picture's
// size the tiles are made from a copy halved (area-averaged) once per zoom.
// The software renderer cuts every copy to whole pixels, which would shift a
// magnified tile by up to a pixel against its neighbours; there, when the
// picture is a streaming texture it can read in place, the tiles and halved
// copies are computed on the CPU from the same mapping instead.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "render/player_view.h"

struct Track;
struct ViewPlacement;

constexpr int32_t kTrackTileSize = 128;

// Tiles made before this call are not used again: call whenever a track's
// pictures are made anew, as a new texture may reuse an old one's address.
void invalidate_track_tiles();

// Draws the track picture (picture_w x picture_h, stretched over the whole
// track) into own.viewport as placed by `place`, from own's tiles. `other` may
// lend its halved copy of the same picture. False when the tiles cannot be
// made; the caller then copies the picture itself.
bool draw_track_tiles(SDL_Renderer* renderer, const PlayerView& own, const PlayerView& other, SDL_Texture* picture,
                      int32_t picture_w, int32_t picture_h, const Track& track, const ViewPlacement& place);

// How many times a picture is halved before tiles are cut from it, for a
// picture of `picture` pixels drawn over `extent` output pixels on one axis.
int32_t picture_halvings(int32_t picture_w, int32_t picture_h, int32_t extent_w, int32_t extent_h);

void destroy_view_tiles(ViewTiles& tiles);

// How many halved pictures the views hold between them (each is megabytes):
// at most one a view, whatever number of tracks has been loaded.
int32_t tile_levels_held();
