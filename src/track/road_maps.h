// The two maps derived from a track's cells when it is loaded.
#pragma once

#include "track/track.h"

// Distance class (0 on road, else 1..5) of every cell to the nearest road cell.
void build_road_distance(Track& track);
// Lap progress: 8-neighbour steps from the start cell over driveable cells,
// never entering the goal line, so the lap is counted the long way round.
// Needs road_distance.
void build_progress(Track& track);
