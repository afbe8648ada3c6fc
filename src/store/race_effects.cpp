#include "store/race_effects.h"

#include <cstdio>

#include "race/race_log.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/trace_files.h"

namespace {

void store_record(RaceEvent& e, const LogSink& log) {
    const int store = record_lap(e.name, e.slot, e.ghost_file, e.lap_ms / 1000.0);
    e.record = store;
    if (e.ghost.empty() || (store != 1 && store != 2)) return;
    char line[512];
    if (write_trace(data_path(e.ghost_file), e.ghost, e.ghost_substeps)) {
        std::snprintf(line, sizeof line, "P%d ghost saved: %s (%zu frames)\n", e.player, e.ghost_file.c_str(),
                      e.ghost.size());
        log.say(line);
    } else {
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
