// Decoding the first track's picture on a thread of its own while the window
// and the renderer come up, so the first frame does not wait for it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "base/parallel_for.h"

// The picture beside a track file: the same path with ".png" as extension.
std::string track_picture_path(const std::string& track_path);

// The picture of the track a start on `start_slot` (0: the first available)
// loads first; empty when there is no track.
std::string first_track_picture(int32_t start_slot);

// Starts decoding the image file in the background, a strip of rows at a
// time, on up to `threads` processors: all of them when the first frame waits
// for the picture, a few when it only has to be ready after the intro, so that
// the rest of the start-up is not slowed. A second call replaces the first.
void preload_picture(const std::string& path, unsigned threads = worker_threads());

// The track picture as a texture with linear scaling: the preloaded one when
// it is of this path (its strips uploaded as they are decoded), else loaded
// now, a strip at a time, so the decoded picture is never held whole beside
// its texture. Null when
// the file cannot be read or is not a PNG within the size limits (a picture
// too large to hold gets one line on standard error).
// True while `path` is the picture being preloaded: its load then has
// nothing to say on standard error.
bool picture_preloaded(const std::string& path);

// `spare`, when given, is a texture the caller is done with (the last
// track's picture): it is taken over, and holds the new picture when it has
// its size and format, else it is destroyed before the new one is made.
SDL_Texture* load_track_picture(SDL_Renderer* renderer, const std::string& path, SDL_Texture* spare = nullptr);

// A picture made in memory (the track editor's), 3 bytes a pixel in rows
// `width * 3` bytes apart, as a texture like a loaded picture's; uploaded a
// strip at a time. Null when the renderer cannot hold it.
SDL_Texture* picture_texture_from_rgb(SDL_Renderer* renderer, uint32_t width, uint32_t height, const uint8_t* rgb);
