/*
 * Keeps a confirmed and a predicted input per step for each car, in deques that both start at
 * base_step. Running a step notes the prediction used; confirming it later compares the two and
 * lowers first_wrong on a difference. The caller rolls back to before that step, clears the mark
 * and runs again. Forgetting stops at the confirmed frontier, so base_step is at most either car's
 * confirmed_end.
 */
#include "net/input_history.h"

#include <algorithm>

#include "net/protocol.h"

namespace {

// The entry of a held step (step >= base_step), made when missing.
StepInputs& entry(InputHistory& h, int car, uint32_t step) {
    // Needs step >= base_step: below it the unsigned subtraction wraps and the resize would ask
    // for a huge deque.
    std::deque<StepInputs>& steps = h.cars[car].steps;
    size_t i = step - h.base_step;
    if (i >= steps.size()) steps.resize(i + 1);
    return steps[i];
}

const StepInputs* held(const InputHistory& h, int car, uint32_t step) {
    if (step < h.base_step) return nullptr;
    const std::deque<StepInputs>& steps = h.cars[car].steps;
    size_t i = step - h.base_step;
    return i < steps.size() ? &steps[i] : nullptr;
}

}  // namespace

bool confirm_input(InputHistory& h, int car, uint32_t step, const Controls& c) {
    CarInputLog& log = h.cars[car];
    if (step < log.confirmed_end) {
        const StepInputs* known = held(h, car, step);
        if (known && !same_controls(known->confirmed, c)) ++h.conflicts;
        return false;
    }
    // kNoStep is reserved as "none"; taking it as a step would also wrap confirmed_end to 0.
    if (step > log.confirmed_end || step == kNoStep) return false;
    StepInputs& e = entry(h, car, step);
    e.confirmed = c;
    if (e.ran_predicted && !same_controls(e.predicted, c)) h.first_wrong = std::min(h.first_wrong, step);
    log.confirmed_end = step + 1;
    log.last_confirmed = c;
    return true;
}

size_t confirm_inputs(InputHistory& h, int car, uint32_t first_step, const std::vector<Controls>& run) {
    size_t added = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        // Added in 64 bits, since a run starting near the top of the 32-bit range would wrap round
        // to step 0.
        uint64_t step = static_cast<uint64_t>(first_step) + i;
        if (step >= kNoStep) break;
        if (step > h.cars[car].confirmed_end) break;  // a gap: the rest comes again
        if (confirm_input(h, car, static_cast<uint32_t>(step), run[i])) ++added;
    }
    return added;
}

Controls input_at(const InputHistory& h, int car, uint32_t step) {
    const CarInputLog& log = h.cars[car];
    const StepInputs* e = held(h, car, step);
    // A confirmed step that was forgotten has no entry left and gives the neutral input.
    if (step < log.confirmed_end) return e ? e->confirmed : Controls{};
    if (e && e->ran_predicted) return e->predicted;
    return log.last_confirmed;
}

Controls input_for_run(InputHistory& h, int car, uint32_t step) {
    const CarInputLog& log = h.cars[car];
    if (step < h.base_step) return Controls{};
    if (step < log.confirmed_end) return entry(h, car, step).confirmed;
    StepInputs& e = entry(h, car, step);
    // A rerun after a rollback overwrites the older guess, so confirm_input compares with what the
    // race last ran.
    e.predicted = log.last_confirmed;
    e.ran_predicted = true;
    return e.predicted;
}

Controls predicted_input(const InputHistory& h, int car) {
    return h.cars[car].last_confirmed;
}

bool is_confirmed(const InputHistory& h, int car, uint32_t step) {
    return step < h.cars[car].confirmed_end;
}

bool confirmed_for_both(const InputHistory& h, uint32_t step) {
    return step < confirmed_frontier(h);
}

uint32_t confirmed_frontier(const InputHistory& h) {
    return std::min(h.cars[0].confirmed_end, h.cars[1].confirmed_end);
}

uint32_t earliest_misprediction(const InputHistory& h) {
    return h.first_wrong;
}

void clear_misprediction(InputHistory& h) {
    h.first_wrong = kNoStep;
}

void forget_before(InputHistory& h, uint32_t step) {
    // With confirmed ends of 120 and 100, a request for 110 drops only the steps before 100: the
    // slower car's later steps may still prove mispredicted.
    step = std::min(step, confirmed_frontier(h));
    if (step <= h.base_step) return;
    size_t drop = step - h.base_step;
    for (CarInputLog& log : h.cars) {
        size_t n = std::min(drop, log.steps.size());
        log.steps.erase(log.steps.begin(), log.steps.begin() + static_cast<std::ptrdiff_t>(n));
    }
    h.base_step = step;
}

uint32_t confirmed_run(const InputHistory& h, int car, uint32_t from, size_t max, std::vector<Controls>& out) {
    out.clear();
    from = std::max(from, h.base_step);
    const CarInputLog& log = h.cars[car];
    for (uint32_t s = from; s < log.confirmed_end && out.size() < max; ++s) {
        const StepInputs* e = held(h, car, s);
        out.push_back(e ? e->confirmed : Controls{});
    }
    return from;
}
