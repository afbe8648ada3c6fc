/*
 * Puts a racer back on the start: the car is placed first, because the goal-line memory is then
 * seeded from its new position.
 */
#include "race/racer.h"

#include "sim/car_physics.h"

void reset_racer(Racer& racer, const Track& track, int side, const CarBody& body) {
    reset_car(racer.car, track, side, body);
    CarProgress& p = racer.progress;
    p.goal_prev_x = racer.car.state.x;
    p.goal_prev_y = racer.car.state.y;
    p.goal_prev_valid = 1;
    p.crossed_backwards = 0;
    p.awaiting_flying_start = 0;
    p.laps = 0;
    p.last_lap_ms = 0;
    p.finish_ticks = 0;
    p.fade_alpha = 255;
    p.recording.clear();
    p.wrong_way = WrongWay{};
}
