/*
 * Walks a step's events in order, saving record laps with their ghosts and logging a line for each
 * event that has one.
 */
#include "store/race_effects.h"

#include <cstdio>

#include "race/race_log.h"
#include "store/lap_record_save.h"

namespace {

void store_record(RaceEvent& e, const LogSink& log) {
    // The store takes seconds: a lap_ms of 83456 is offered as 83.456.
    const SavedLap saved =
        record_lap_with_ghost(e.name, e.track, e.ghost_file, e.lap_ms / 1000.0, e.ghost, e.ghost_substeps);
    e.record = saved.result;
    e.save_problem = saved.problem;
    if (saved.result == 0 || e.ghost.empty()) return;
    char line[512];
    // Neither flag is set when the store write failed after the ghost was written; save_problem
    // then holds the reason.
    if (saved.ghost_saved) {
        std::snprintf(line, sizeof line, "P%d ghost saved: %s (%zu frames)\n", e.player, e.ghost_file.c_str(),
                      e.ghost.size());
        log.say(line);
    } else if (saved.ghost_failed) {
        std::snprintf(line, sizeof line, "P%d could not write ghost %s\n", e.player, e.ghost_file.c_str());
        log.warn(line);
    }
}

}  // namespace

void carry_out_race_events(RaceEvents& events, const LogSink& log) {
    for (RaceEvent& e : events) {
        if (e.kind == RaceEventKind::store_record) store_record(e, log);
        const std::string line = race_event_line(e);
        if (!line.empty()) log.say(line);
    }
}
