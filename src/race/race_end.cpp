/*
 * Ends cars and races by the wall clock, while finish times are kept on the simulation clock. A
 * car's finish_ticks drives it all: 0 means still racing, and any other value starts its fade,
 * which must have run out for both cars before the race is over.
 */
#include "race/race_end.h"

#include <cmath>

namespace {

// The slower car gets this long after the winner's finish.
constexpr uint32_t kOutOfTimeMs = 20000;
// A finished car fades over this long; the race is over once both have.
constexpr uint32_t kFinishFadeMs = 1000;

}  // namespace

void end_race(RaceSession& race, uint32_t now_ticks) {
    if (race.race_over) return;
    race.race_over = 1;
    race.race_over_ticks = now_ticks;
}

int apply_out_of_time(RaceState& state, uint32_t now_ticks, RaceEvents& events) {
    const RaceSession& race = state.session;
    if (race.laps <= 0 || race.first_finish_ticks == 0) return 0;
    int ended = 0;
    for (Racer* r : {&state.red, &state.blue}) {
        CarProgress& car = r->progress;
        // With a first finish at 5000, a frame at 24999 still lets the car race (19999 <= 19999)
        // and one at 25000 ends it. The winner is passed over by its own finish_ticks.
        if (car.finish_ticks != 0 || now_ticks - race.first_finish_ticks <= kOutOfTimeMs - 1) continue;
        car.finish_ticks = now_ticks != 0 ? now_ticks : 1;  // 0 would read as still racing
        car.finish_ms = static_cast<double>(state.sim_clock_ms);
        for (RaceEventKind kind : {RaceEventKind::out_of_time, RaceEventKind::trail_reset}) {
            RaceEvent& e = events.emplace_back();
            e.kind = kind;
            e.player = r->player;
        }
        ++ended;
    }
    return ended;
}

bool race_over_due(const RaceState& state, uint32_t now_ticks) {
    if (state.session.race_over || state.session.laps <= 0) return false;
    for (const Racer* r : {&state.red, &state.blue})
        if (r->progress.finish_ticks == 0 || now_ticks - r->progress.finish_ticks <= kFinishFadeMs - 1) return false;
    return true;
}

uint8_t car_fade_alpha(uint32_t ms_since_finish) {
    if (ms_since_finish > kFinishFadeMs - 1) return 0;
    // Halfway, at 500 ms, 127.5 rounds to 128; at 999 ms 0.255 rounds to 0.
    return static_cast<uint8_t>(std::lround(255 * (1 - ms_since_finish / 1000.0)));
}

bool settle_race_frame(RaceState& state, uint32_t now_ticks) {
    // Fades are updated before the check below, so in the frame that ends the race both cars have
    // already reached 0.
    for (Racer* r : {&state.red, &state.blue})
        if (r->progress.finish_ticks != 0)
            r->progress.fade_alpha = car_fade_alpha(now_ticks - r->progress.finish_ticks);
    if (!race_over_due(state, now_ticks)) return false;
    end_race(state.session, now_ticks);
    return true;
}
