// The best-ever lap of a player on a track slot, as the best-lap store names
// its ghost file.
#pragma once

#include <cstdint>
#include <string>

#include "race/ghosts.h"

// Empty when the name is empty, the slot is not positive, or the store names
// no file or a missing or damaged one.
SavedGhost load_best_ever_ghost(const std::string& name, int32_t slot);
