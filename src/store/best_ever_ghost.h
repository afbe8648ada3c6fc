// The best-ever lap of a player on a track, as the best-lap store names its
// ghost file.
#pragma once

#include <cstdint>
#include <string>

#include "race/ghosts.h"
#include "track/track_key.h"

// Empty when the name is empty, the track keeps no records, or the store
// names no file or a missing or damaged one.
SavedGhost load_best_ever_ghost(const std::string& name, const TrackKey& track);
