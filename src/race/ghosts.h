// Ghost cars: the lap recording of each car, the best lap handed over as the
// ghost, a saved lap shown as the ghost, and the ghost's drawn pose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "race/racer.h"
#include "sim/car.h"
#include "track/track_key.h"

// The ghost file of a player's record on a track: sanitized(name) + "." +
// sanitized(stem) + ".trace" (base/file_names.h) for a shipped track, and
// sanitized(name) + "." + the name + ".own.trace" for an own track: three
// dots where a shipped track's has two, so the two never share a file.
std::string ghost_file_name(const std::string& player_name, const TrackKey& track, const std::string& track_path);

// Appends the car's state `copies` times (one per substep it stands for).
void record_samples(CarProgress& progress, const CarState& state, int32_t copies);

// A new best lap: the recording becomes the ghost by move (never copied) when
// there is one; the old ghost is dropped.
void hand_over_ghost(CarProgress& progress, int32_t substeps, uint32_t lap_ms);

// A lap kept apart from the race: the player's best-ever lap on this track,
// as the best-lap store names it.
struct SavedGhost {
    std::vector<CarState> samples;  // empty: none
    int32_t substeps = 1;
};

// Shows the saved lap as the ghost (a copy: the saved lap stays for the next
// request); nothing when there is none.
void use_saved_ghost(CarProgress& progress, const SavedGhost& saved);

// Where the car's ghost is at the drawn moment: the simulation clock after the
// last step, the step length in ms and the interpolation fraction of the
// frame. Runs on the car's own lap clock; none once the ghost has run out.
std::optional<CarPose> ghost_pose(const CarProgress& progress, uint64_t sim_clock_ms, double step_ms, double alpha);
// The same for a ghost kept apart from the car whose lap clock it runs on
// (a network race keeps the ghosts with the confirmed race and draws the
// guessed one).
std::optional<CarPose> ghost_pose(const std::vector<CarState>& ghost, int32_t ghost_substeps, const CarProgress& lap,
                                  uint64_t sim_clock_ms, double step_ms, double alpha);
