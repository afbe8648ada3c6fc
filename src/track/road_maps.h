// The maps derived from a track's cells when it is loaded.
#pragma once

#include "track/track.h"

// Distance class (0 on road, else 1..5) of every cell to the nearest road cell.
void build_road_distance(Track& track);
// Lap progress: 8-neighbour steps from the start cell over driveable cells,
// never entering the goal line, so the lap is counted the long way round.
// Needs road_distance.
void build_progress(Track& track);
// For every cell: 0 when it is not driveable; otherwise 1 + q, with q the
// largest whole number of cells (at most 254) such that every point no
// further than q from any point of the cell lies in a driveable cell inside
// the grid. The computer driver's ray casts skip over open ground with it.
// Needs road_distance.
void build_wall_clearance(Track& track);

// All three maps: the road distance first, then the progress and clearance
// maps side by side on two threads, as they only read what came before.
void build_road_maps(Track& track);
