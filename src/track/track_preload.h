// Reading the first track on a thread of its own while the window and the
// renderer come up, so the first frame does not wait for its parsing.
#pragma once

#include <cstdint>
#include <string>

#include "track/track.h"

// The track file a start on `start_slot` (0: the first available) loads
// first; empty when there is none.
std::string first_track_file(int32_t start_slot);

// Starts reading `path` in the background; a second call replaces the first.
void preload_track(const std::string& path);

// As load_track: the preloaded track when it is of this path and read
// cleanly, else the file read here and now, so that what a broken file has
// to say is said at this point and nowhere else.
bool load_track_preloaded(const std::string& path, Track& track);
