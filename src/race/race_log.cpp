/*
 * Turns one event into its printed line, or into an empty string that tells the caller to print
 * nothing.
 */
#include "race/race_log.h"

#include <cstdio>

std::string race_event_line(const RaceEvent& e) {
    // Room enough for each format below even with the widest numbers. Returning it builds a
    // std::string, so the text is copied before the buffer goes away.
    char line[128];
    switch (e.kind) {
        case RaceEventKind::crossed_backwards:
            std::snprintf(line, sizeof line, "P%d crossed goal line backwards\n", e.player);
            return line;
        case RaceEventKind::back_across:
            std::snprintf(line, sizeof line, "P%d back across goal line (no lap counted)\n", e.player);
            return line;
        case RaceEventKind::flying_start:
            std::snprintf(line, sizeof line, "P%d flying start: clock running\n", e.player);
            return line;
        case RaceEventKind::lap_completed:
            // The padding to three digits matters: 31050 ms must read 31.050, not 31.50.
            std::snprintf(line, sizeof line, "P%d lap %d: %u.%03u s%s\n", e.player, e.laps, e.lap_ms / 1000,
                          e.lap_ms % 1000, e.new_best ? "  (best)" : "");
            return line;
        case RaceEventKind::finish:
            std::snprintf(line, sizeof line, "P%d finished the race\n", e.player);
            return line;
        case RaceEventKind::out_of_time:
            std::snprintf(line, sizeof line, "P%d out of time \u2014 race over\n", e.player);
            return line;
        // The silent kinds are listed instead of left to a default, so a compiler that checks
        // switches over enums can point out a kind added later.
        case RaceEventKind::wall_contact:
        case RaceEventKind::car_contact:
        case RaceEventKind::store_record:
        case RaceEventKind::beep:
        case RaceEventKind::trail_reset:
            break;
    }
    return {};
}
