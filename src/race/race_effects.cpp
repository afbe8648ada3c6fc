/*
 * Walks the events in order and for each one does the store first, then the sound, then the log
 * line.
 */
#include "race/race_effects.h"

#include <cstdio>

#include "race/lap_record_save.h"
#include "race/race_log.h"

namespace {

// Event lines are read by people and scripts while the game runs.
void emit(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void store_record(RaceEvent& e) {
    // The lap time is handed over in seconds: 31250 ms becomes 31.25.
    const SavedLap saved =
        record_lap_with_ghost(e.name, e.slot, e.ghost_file, e.lap_ms / 1000.0, e.ghost, e.ghost_substeps);
    e.record = saved.result;
    // A record can come without samples; there is then no ghost to report on.
    if (saved.result == 0 || e.ghost.empty()) return;
    if (saved.ghost_saved) {
        char line[512];
        std::snprintf(line, sizeof line, "P%d ghost saved: %s (%zu frames)\n", e.player, e.ghost_file.c_str(),
                      e.ghost.size());
        emit(line);
    } else if (saved.ghost_failed) {
        std::fprintf(stderr, "P%d could not write ghost %s\n", e.player, e.ghost_file.c_str());
    }
}

}  // namespace

void carry_out_race_events(RaceEvents& events, const RaceSoundSink& sound) {
    for (RaceEvent& e : events) {
        // Goes before the sink so that the sink already finds the store's answer in the event.
        if (e.kind == RaceEventKind::store_record) store_record(e);
        if (sound) sound(e);
        const std::string line = race_event_line(e);
        if (!line.empty()) emit(line);
    }
}
