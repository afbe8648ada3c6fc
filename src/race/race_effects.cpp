#include "race/race_effects.h"

#include <cstdio>

#include "race/lap_record_save.h"

namespace {

// Event lines are read by people and scripts while the game runs.
void emit(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void store_record(const RaceEvent& e, Car& car) {
    const SavedLap saved =
        record_lap_with_ghost(e.name, e.slot, e.ghost_file, e.lap_ms / 1000.0, e.ghost, e.ghost_substeps);
    car.banner_record = static_cast<uint32_t>(saved.result);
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

void carry_out_race_events(const RaceEvents& events, Car& red, Car& blue, const RaceSoundSink& sound) {
    char line[128];
    for (const RaceEvent& e : events) {
        switch (e.kind) {
            case RaceEventKind::crossed_backwards:
                std::snprintf(line, sizeof line, "P%d crossed goal line backwards\n", e.player);
                emit(line);
                break;
            case RaceEventKind::back_across:
                std::snprintf(line, sizeof line, "P%d back across goal line (no lap counted)\n", e.player);
                emit(line);
                break;
            case RaceEventKind::flying_start:
                std::snprintf(line, sizeof line, "P%d flying start: clock running\n", e.player);
                emit(line);
                break;
            case RaceEventKind::store_record:
                store_record(e, e.player == 1 ? red : blue);
                break;
            case RaceEventKind::lap_completed:
                std::snprintf(line, sizeof line, "P%d lap %d: %u.%03u s%s\n", e.player, e.laps, e.lap_ms / 1000,
                              e.lap_ms % 1000, e.new_best ? "  (best)" : "");
                emit(line);
                break;
            case RaceEventKind::finish:
                if (sound) sound(e);
                std::snprintf(line, sizeof line, "P%d finished the race\n", e.player);
                emit(line);
                break;
            case RaceEventKind::wall_contact:
            case RaceEventKind::car_contact:
            case RaceEventKind::beep:
                if (sound) sound(e);
                break;
        }
    }
}
