// Who pressed what at every step of a network race, for both cars: the
// inputs confirmed (the local player's as they are made, the other player's
// as they arrive), the predictions the race ran with where an input had not
// arrived yet, and the earliest step where a prediction proved wrong. This is
// what the rollback session asks before it runs a step and after packets came.
//
// Car 0 is red (the host's), car 1 blue (the joining side's). Confirmed
// inputs of a car always form an unbroken run from step 0: an input beyond a
// gap waits until the gap is filled (the sender repeats what was not
// acknowledged, so it comes again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "sim/car.h"

constexpr uint32_t kNoStep = std::numeric_limits<uint32_t>::max();
constexpr int kNetCars = 2;

struct StepInputs {
    Controls confirmed;
    Controls predicted;          // what the race last ran this step with before it was confirmed
    bool ran_predicted = false;  // the race ran this step on a prediction
};

struct CarInputLog {
    std::deque<StepInputs> steps;  // steps[i] is step base_step + i
    uint32_t confirmed_end = 0;    // the steps before this one are confirmed
    Controls last_confirmed;       // the input of step confirmed_end - 1, kept when that step is forgotten
};

struct InputHistory {
    uint32_t base_step = 0;  // the oldest step still held; earlier ones were forgotten
    CarInputLog cars[kNetCars];
    uint32_t first_wrong = kNoStep;  // the earliest mispredicted step since the last clear
    uint64_t conflicts = 0;          // inputs sent again with another value (the first one stays)
};

// Confirms car's input of `step`. Only the next unconfirmed step is taken
// (true); an earlier step is already known (compared, a different value
// counted as a conflict) and a later one leaves a gap (both false). When the
// race had run the step on another prediction, it becomes a misprediction.
bool confirm_input(InputHistory& h, int car, uint32_t step, const Controls& c);
// A run of inputs from first_step on, as a packet brings them: the known ones
// skipped, the new ones confirmed up to a gap. Returns how many were new.
size_t confirm_inputs(InputHistory& h, int car, uint32_t first_step, const std::vector<Controls>& run);

// The input of car at step as known now: the confirmed one, else the one the
// race ran with, else the prediction for it. Steps before base_step give the
// neutral input.
Controls input_at(const InputHistory& h, int car, uint32_t step);
// The input to run car's step with, noting it as that step's prediction when
// the step is not confirmed. The prediction is the car's last confirmed input
// (nothing pressed before the first one), so a player holding a key is
// predicted to keep holding it.
Controls input_for_run(InputHistory& h, int car, uint32_t step);
Controls predicted_input(const InputHistory& h, int car);

bool is_confirmed(const InputHistory& h, int car, uint32_t step);
bool confirmed_for_both(const InputHistory& h, uint32_t step);
// The first step not yet confirmed for both cars: every step before it is.
uint32_t confirmed_frontier(const InputHistory& h);

// The earliest step whose prediction proved wrong since the last clear, or
// kNoStep. The race must go back to a state from before it.
uint32_t earliest_misprediction(const InputHistory& h);
void clear_misprediction(InputHistory& h);

// Drops the steps before `step` (at most the confirmed frontier) for both cars.
void forget_before(InputHistory& h, uint32_t step);

// Car's confirmed inputs from `from` on, at most `max` of them, into `out`
// (what a packet repeats until the other side acknowledges it). Returns the
// step of out[0]: `from`, or base_step when `from` was already forgotten.
uint32_t confirmed_run(const InputHistory& h, int car, uint32_t from, size_t max, std::vector<Controls>& out);
