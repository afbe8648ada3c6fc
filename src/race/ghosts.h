// Ghost cars: the lap recording of each car, the best lap handed over as the
// ghost, the best-ever lap loaded from disk, and the ghost's drawn pose.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/camera.h"
#include "sim/car.h"

// Appends the car's state `copies` times (one per substep it stands for).
void record_samples(Car& car, int32_t copies);

// A new best lap: the recording becomes the ghost by move (never copied) when
// there is one; the old ghost is dropped.
void hand_over_ghost(Car& car, int32_t substeps, uint32_t lap_ms);

// At a race (re)start: each car's best-ever ghost is what the best-lap store
// names for its player on this slot; anything missing or damaged is no ghost.
void load_best_ever_ghosts(Car& red, Car& blue, int32_t slot);
// Shows the loaded best-ever laps as the ghosts (a copy: the best-ever lap
// stays for the next request).
void use_best_ever_ghosts(Car& red, Car& blue);

// Where the car's ghost is at the drawn moment: the simulation clock after the
// last step, the step length in ms and the interpolation fraction of the
// frame. Runs on the car's own lap clock; none once the ghost has run out.
std::optional<CarPose> ghost_pose(const Car& car, uint64_t sim_clock_ms, double step_ms, double alpha);
