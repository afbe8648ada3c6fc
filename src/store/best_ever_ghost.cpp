/*
 * Turns the ghost file name stored for a player and track into loaded samples.
 */
#include "store/best_ever_ghost.h"

#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/trace_files.h"

SavedGhost load_best_ever_ghost(const std::string& name, const TrackKey& track) {
    SavedGhost ghost;
    if (name.empty() || !track.keeps_records()) return ghost;
    std::string trace = best_trace_name(name, track);
    if (trace.empty()) return ghost;
    // A failed read leaves no samples and substeps at 1.
    read_trace(data_path(trace), ghost.samples, &ghost.substeps);
    return ghost;
}
