/*
 * Turns a name and a positive slot into a trace file in the data folder and reads its samples and
 * substeps.
 */
#include "race/best_ever_ghost.h"

#include "race/data_path.h"
#include "race/lap_records.h"
#include "race/trace_files.h"

SavedGhost load_best_ever_ghost(const std::string& name, int32_t slot) {
    SavedGhost ghost;
    if (name.empty() || slot <= 0) return ghost;
    std::string trace = best_trace_name(name, slot);
    if (trace.empty()) return ghost;
    read_trace(data_path(trace), ghost.samples, &ghost.substeps);
    return ghost;
}
