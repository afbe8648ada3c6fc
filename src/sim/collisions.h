// Contact: a car leaving the driveable area, and (arcade mode) two cars touching.
// Both answer how hard the knock was; the caller turns that into a bump sound.
#pragma once

#include <cstdint>

#include "sim/car.h"
#include "sim/car_body.h"
#include "track/track.h"

// The car's cell (truncated position) is outside the grid or not driveable.
bool is_off_track(const Car& car, const Track& track);

// Puts the car back to `saved` (its state before this substep's physics step)
// and sends it off the wall at half speed, reflected away from the blocked
// side and pushed towards free space. Returns the knock's strength: the speed
// before it.
double wall_response(Car& car, const Track& track, const CarState& saved);

// Separates two overlapping car boxes along the axis of least overlap and
// exchanges an impulse with a little friction and spin. The box reaches the
// body's half length and half width from the car's centre each way.
// True when the boxes overlapped; `strength` is then the knock both cars feel
// when they were pushed apart, or 0 when they were already parting.
bool collide_cars(Car& a, Car& b, const Track& track, const CarBody& body, double& strength);
