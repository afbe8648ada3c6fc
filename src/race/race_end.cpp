/*
 * Applies the wall-clock rules that close a race. apply_out_of_time gives late cars a finish of
 * their own, which race_over_due needs, since it waits for both cars to have one before end_race
 * is due.
 */
#include "race/race_end.h"

#include <cmath>
#include <cstdio>

void end_race(RaceSession& race, uint32_t now_ticks) {
    // A repeated call must not move race_over_ticks, the time of the first one.
    if (race.race_over) return;
    race.race_over = 1;
    race.race_over_ticks = now_ticks;
}

int apply_out_of_time(const RaceSession& race, Car& red, Car& blue, uint64_t sim_clock_ms, uint32_t now_ticks) {
    if (race.laps <= 0 || race.first_finish_ticks == 0) return 0;
    int ended = 0;
    for (Car* car : {&red, &blue}) {
        // At 19999 ms after the first finish a car still races; at 20000 it is ended.
        if (car->finish_ticks != 0 || now_ticks - race.first_finish_ticks <= 19999) continue;
        car->finish_ticks = now_ticks != 0 ? now_ticks : 1;  // 0 would read as still racing
        car->finish_ms = static_cast<double>(sim_clock_ms);
        car->camera.trail.samples.clear();
        std::printf("P%d out of time \u2014 race over\n", car->player);
        std::fflush(stdout);
        ++ended;
    }
    return ended;
}

bool race_over_due(const RaceSession& race, const Car& red, const Car& blue, uint32_t now_ticks) {
    if (race.race_over || race.laps <= 0) return false;
    for (const Car* car : {&red, &blue})
        if (car->finish_ticks == 0 || now_ticks - car->finish_ticks <= 999) return false;
    return true;
}

uint8_t car_fade_alpha(uint32_t ms_since_finish) {
    if (ms_since_finish > 999) return 0;
    // Falls linearly from 255: 500 ms gives 127.5, rounded to 128, and 999 ms already rounds to 0.
    return static_cast<uint8_t>(std::lround(255 * (1 - ms_since_finish / 1000.0)));
}
