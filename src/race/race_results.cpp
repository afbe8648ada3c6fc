/*
 * Builds one row per car from its progress and the outcome's time-limit flags, sorts the rows by
 * how each car ended, and numbers the places from the sorted order.
 */
#include "race/race_results.h"

#include <algorithm>
#include <cmath>

namespace {

ResultRow result_row(const Racer& racer, bool out_of_time) {
    const CarProgress& car = racer.progress;
    ResultRow row;
    row.player = racer.player;
    row.label = !racer.name.empty() ? racer.name : racer.player == 1 ? "Red" : "Blue";
    // A car ended by the time limit has a finish_ticks too, so the flag is what keeps it from
    // counting as finished and from getting a total time.
    row.out_of_time = out_of_time && car.finish_ticks != 0;
    row.finished = car.finish_ticks != 0 && !row.out_of_time;
    if (row.finished)
        row.total_ms = static_cast<uint32_t>(std::max(0.0, std::round(car.finish_ms - car.race_start_ms)));
    row.best_lap_ms = car.best_lap_ms;
    return row;
}

}  // namespace

std::vector<ResultRow> race_results(const RaceSession& race, const Racer& red, const Racer& blue,
                                    const RaceOutcome& outcome) {
    std::vector<ResultRow> rows = {result_row(red, outcome.out_of_time[0]), result_row(blue, outcome.out_of_time[1])};
    // Looked up by player and not by row position, since the sort moves the rows about.
    const CarProgress* cars[2] = {&red.progress, &blue.progress};
    auto rank = [&](const ResultRow& r) { return r.finished ? 0 : r.out_of_time ? 1 : 2; };
    // Rows that compare equal keep their starting order, red before blue; the stable sort
    // guarantees it.
    std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow& a, const ResultRow& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // Cars still racing have no finish to compare, so they count as equal.
        if (rank(a) == 2) return false;
        // in the order they finished; two finishes in one frame go the way
        // the winner banner went
        const CarProgress& ca = *cars[a.player == 1 ? 0 : 1];
        const CarProgress& cb = *cars[b.player == 1 ? 0 : 1];
        if (ca.finish_ticks != cb.finish_ticks) return ca.finish_ticks < cb.finish_ticks;
        return a.player == race.winner;
    });
    // Places run on without ties: two cars still racing get 1 and 2.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].place = static_cast<int32_t>(i + 1);
    return rows;
}

std::string head_to_head_line(const std::string& red, uint32_t red_wins, uint32_t blue_wins, const std::string& blue) {
    return red + " " + std::to_string(red_wins) + " \u2013 " + std::to_string(blue_wins) + " " + blue;
}
