// Every knob of the car model, in one table: name, value, unit and what it
// does. They are fixed for the run. Units: positions in track cells, speeds
// and drive in cells per substep (cells/ss), angles in radians, times in
// substeps (ss); one substep is 1 ms of game time at the default SIM_SPEED.
// What the ground costs a car (kerbs, SIM_RW_RESIST) is the track's, in
// track/surface.h.
//
// The values were tuned by driving the shipped tracks: a full-throttle car
// settles just under 0.32 cells per substep (SIM_REV_MAX - 1/12, where the
// engine's pull equals the rolling loss), a handbrake tap turns it into a
// drift that SIM_SKID bleeds off over about a quarter of a second, and a wall
// halves the speed and sends the car off it.
#pragma once

// X(name, value, unit, what it does)
#define DUSTLAP_CAR_TUNING(X)                                                                                          \
    /* Engine, brakes and reverse */                                                                                   \
    X(SIM_ACC, 0.0005, "1/ss", "rate at which the drive moves towards its target")                                     \
    X(SIM_ACC_GAIN, 3.0, "x SIM_ACC", "accelerating pulls the drive towards SIM_REV_MAX by this share of the gap")     \
    X(SIM_REV_GAIN, 5.0, "x SIM_ACC", "the handbrake at a standstill pushes the drive backwards this much harder")     \
    X(SIM_REV_MAX, 0.4, "cells/ss", "the speed accelerating pulls the drive towards")                                  \
    X(SIM_REV_TOP, 0.3, "x SIM_REV_MAX", "the largest reverse speed")                                                  \
    X(SIM_DRIVE_MAX, 1.0, "cells/ss", "the drive never goes above this, whatever SIM_REV_MAX is")                      \
    X(SIM_ROLL_LOSS, 0.25, "x SIM_ACC", "drive lost every substep by rolling: a car left alone coasts to a stop")      \
    /* Steering */                                                                                                     \
    X(SIM_TURN, 0.01, "rad/ss", "turn rate scale")                                                                     \
    X(SIM_TURN_CURVE, 3.0, "ss/cell", "in grip the turn rate is SIM_TURN * a / (SIM_TURN_CURVE * a + SIM_TURN_FLOOR)") \
    X(SIM_TURN_FLOOR, 0.1, "1", "so a crawling car barely turns and a fast one no more than SIM_TURN / 3")             \
    X(SIM_TURN_SK, 0.39, "x SIM_TURN", "turn rate in a drift, at any speed")                                           \
    /* Grip and drift */                                                                                               \
    X(SIM_GRIP, 1.0, "1", "in grip, the share of the new velocity along the heading at the drive speed")               \
    X(SIM_SKID, 0.996, "1/ss", "in a drift, the share of the old velocity kept every substep")                         \
    X(SIM_SKID_THR, 0.004, "1/ss", "in a drift, the share of the drive added along the heading every substep")         \
    X(SIM_SIDE_GRIP, 0.0025, "1/ss", "in a drift, the share of the sideways velocity taken away every substep")        \
    X(SIM_HANDBRAKE_DRIFT, 0.005, "cells/ss",                                                                          \
      "above this drive the handbrake throws the car into a drift; below, it reverses")                                \
    X(SIM_HANDBRAKE_BLEED, 0.998, "1/ss", "the drive kept every substep while the handbrake drifts the car")           \
    X(SIM_HANDBRAKE_TAP, 200.0, "ss", "after a fresh handbrake press, steering keeps the handbrake on this long")      \
    X(SIM_DRIFT_EXIT_ANGLE, 0.1, "rad", "a drift ends once the car moves this close to where it points")               \
    X(SIM_DRIFT_EXIT_DRIVE, 0.1, "cells/ss", "but only at this drive or more: a slow spin is not cut short")           \
    /* Motion */                                                                                                       \
    X(SIM_VSCALE, 1.0, "1", "factor from velocity to the position change of a substep")                                \
    X(SIM_SPEED, 10.0, "ss/step", "substeps per 10 ms physics step; the race uses its integer part, at least 1")       \
    /* Walls */                                                                                                        \
    X(SIM_WALL_SPEED, 0.5, "1", "share of the speed a car keeps off a wall")                                           \
    X(SIM_WALL_DRIVE, 0.5, "1", "share of the drive a car keeps off a wall")                                           \
    X(SIM_WALL_PUSH, 0.06, "cells/ss", "added to the bounce towards the open road")                                    \
    X(SIM_WALL_REACH, 8.0, "cells", "how far round the car the open road is looked for")                               \
    /* Car against car (arcade) */                                                                                     \
    X(SIM_CAR_HALF_LENGTH, 13.2, "px", "the contact box from the car's centre along it, at the world scale")           \
    X(SIM_CAR_HALF_WIDTH, 6.6, "px", "the contact box from the car's centre across it, at the world scale")            \
    X(SIM_START_OFFSET, 8.0, "px", "each car stands this far from the start cell's centre, across the start")          \
    X(SIM_RESTITUTION, 0.02, "1", "the bounce of two cars: the normal impulse is -(1 + this) x the approach")          \
    X(SIM_FRICTION, 0.3, "1", "the largest sideways impulse as a share of the normal impulse")                         \
    X(SIM_SPIN, 15.0, "1", "how much a knock off the centre turns the car")                                            \
    X(SIM_SPIN_LIMIT, 0.25, "rad", "the most one knock turns a car")

// `name` is the constant being declared, which cannot stand in parentheses.
#define DUSTLAP_TUNING_CONSTANT(name, value, unit, help) \
    constexpr double name = (value);  // NOLINT(bugprone-macro-parentheses)
DUSTLAP_CAR_TUNING(DUSTLAP_TUNING_CONSTANT)
#undef DUSTLAP_TUNING_CONSTANT

// The table itself, for tools and tests that list or check the knobs.
struct CarTunable {
    const char* name;
    double value;
    const char* unit;
    const char* help;
};

#define DUSTLAP_TUNING_ROW(name, value, unit, help) CarTunable{#name, (value), (unit), (help)},
constexpr CarTunable kCarTuning[] = {DUSTLAP_CAR_TUNING(DUSTLAP_TUNING_ROW)};
#undef DUSTLAP_TUNING_ROW
