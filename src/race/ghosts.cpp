/*
 * Records a lap as car states, hands a finished recording over as the ghost, and works out where a
 * ghost stands at a moment of the current lap. The samples carry no times, so the substeps, the
 * number of samples per simulation step, must travel with them: ghost_pose multiplies the elapsed
 * steps by it to find its index.
 */
#include "race/ghosts.h"

#include <cmath>
#include <utility>

#include "base/file_names.h"

std::string ghost_file_name(const std::string& player_name, const TrackKey& track, const std::string& track_path) {
    if (track.is_own()) return sanitize_file_part(player_name) + "." + sanitize_file_part(track.own) + ".own.trace";
    return sanitize_file_part(player_name) + "." + sanitize_file_part(track_stem(track_path)) + ".trace";
}

void record_samples(CarProgress& progress, const CarState& state, int32_t copies) {
    for (int32_t i = 0; i < copies; ++i) progress.recording.push_back(state);
}

void hand_over_ghost(CarProgress& progress, int32_t substeps, uint32_t lap_ms) {
    // With nothing recorded, the ghost there was stays.
    if (progress.recording.empty()) return;
    progress.ghost = std::move(progress.recording);
    progress.recording.clear();  // a moved-from vector is only valid, not empty
    progress.ghost_substeps = substeps;
    progress.ghost_lap_ms = lap_ms;
}

void use_saved_ghost(CarProgress& progress, const SavedGhost& saved) {
    if (saved.samples.empty()) return;
    progress.ghost = saved.samples;
    progress.ghost_substeps = saved.substeps;
    progress.ghost_lap_ms = 0;
}

std::optional<CarPose> ghost_pose(const CarProgress& progress, uint64_t sim_clock_ms, double step_ms, double alpha) {
    return ghost_pose(progress.ghost, progress.ghost_substeps, progress, sim_clock_ms, step_ms, alpha);
}

std::optional<CarPose> ghost_pose(const std::vector<CarState>& ghost, int32_t ghost_substeps, const CarProgress& lap,
                                  uint64_t sim_clock_ms, double step_ms, double alpha) {
    if (ghost.empty() || lap.awaiting_flying_start || !(step_ms > 0)) return std::nullopt;
    // The -1 makes alpha 0 the step before the clock's. With alpha 0.3, 100 ms into the lap, 10 ms
    // steps and 4 substeps, e is 9.3 * 4 = 37.2: samples 37 and 38, blended by 0.2.
    double e = (alpha + (static_cast<double>(sim_clock_ms) - lap.lap_start_ms) / step_ms - 1.0) * ghost_substeps;
    // The negated test also turns away NaN.
    if (!(e >= 0)) return std::nullopt;
    double fl = std::floor(e);
    if (fl >= static_cast<double>(ghost.size())) return std::nullopt;
    size_t f = static_cast<size_t>(fl);
    const CarState& a = ghost[f];
    CarPose pose;
    // The last sample has no successor to blend with, so it is shown as it stands.
    if (f + 1 == ghost.size()) {
        pose.x = a.x;
        pose.y = a.y;
        pose.speed = a.speed;
        pose.heading = a.heading;
        return pose;
    }
    const CarState& b = ghost[f + 1];
    double q = e - fl;
    // remainder, not a subtraction loop: a damaged file may hold headings far
    // outside one turn (or not numbers at all).
    double d = b.heading - a.heading;
    // Takes the short way round: from 3.1 to -3.1 the difference is -6.2, which becomes about 0.08
    // instead of nearly a full turn back.
    d = std::isfinite(d) ? std::remainder(d, 2 * M_PI) : 0.0;
    pose.x = a.x + q * (b.x - a.x);
    pose.y = a.y + q * (b.y - a.y);
    pose.heading = a.heading + q * d;
    return pose;
}
