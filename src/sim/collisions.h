// Contact: a car leaving the driveable area, and (arcade mode) two cars touching.
// Both post a bump sound request to the audio engine.
#pragma once

#include "audio/audio_engine.h"
#include "sim/car.h"
#include "track/track.h"

// The car's cell (truncated position) is outside the grid or not driveable.
bool is_off_track(const Car& car, const Track& track);

// Puts the car back to `saved` (its state before this substep's physics step)
// and sends it off the wall at half speed, reflected away from the blocked
// side and pushed towards free space. player: 0 or 1.
void wall_response(Car& car, const Track& track, const CarState& saved, int player, AudioEngine& audio);

// Separates two overlapping car boxes along the axis of least overlap and
// exchanges an impulse with a little friction and spin. True when the boxes
// overlapped.
bool collide_cars(Car& a, Car& b, int player_a, int player_b, const Track& track, AudioEngine& audio);

// Posts a bump of the given strength (clamped to 0.2..1.0) for one player:
// the volume first, then the counter the mixer watches.
void request_bump(AudioEngine& audio, int player, double strength);
