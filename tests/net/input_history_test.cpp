// The input history is what rollback trusts: what each car pressed at each
// step, what the race guessed, and where a guess went wrong.
#include "net/input_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "net/protocol.h"

namespace {

Controls make(bool accelerate, bool handbrake = false, bool left = false, bool right = false) {
    Controls c;
    c.accelerate = accelerate;
    c.handbrake = handbrake;
    c.left = left;
    c.right = right;
    return c;
}

const Controls kGas = make(true);
const Controls kGasLeft = make(true, false, true);
const Controls kDrift = make(true, true, false, true);

::testing::AssertionResult same(const Controls& a, const Controls& b) {
    if (same_controls(a, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "controls " << int(pack_controls(a)) << " and " << int(pack_controls(b));
}

}  // namespace

TEST(InputHistory, ConfirmsOnlyTheNextStepAndKeepsTheFirstValue) {
    InputHistory h;
    EXPECT_TRUE(confirm_input(h, 0, 0, kGas));
    EXPECT_TRUE(confirm_input(h, 0, 1, kGasLeft));
    EXPECT_FALSE(confirm_input(h, 0, 3, kGas));  // a gap
    EXPECT_EQ(h.cars[0].confirmed_end, 2u);
    EXPECT_FALSE(confirm_input(h, 0, 1, kGasLeft));  // sent again, the same
    EXPECT_EQ(h.conflicts, 0u);
    EXPECT_FALSE(confirm_input(h, 0, 1, kDrift));  // sent again, different: the first stays
    EXPECT_EQ(h.conflicts, 1u);
    EXPECT_TRUE(same(input_at(h, 0, 1), kGasLeft));
    EXPECT_TRUE(is_confirmed(h, 0, 1));
    EXPECT_FALSE(is_confirmed(h, 0, 2));
    EXPECT_FALSE(confirm_input(h, 0, kNoStep, kGas));
}

TEST(InputHistory, RunsAreTakenFromTheirOverlapUpToAGap) {
    InputHistory h;
    const std::vector<Controls> run = {kGas, kGas, kGasLeft, kDrift, kGas, kGasLeft};
    EXPECT_EQ(confirm_inputs(h, 1, 2, run), 0u);  // starts beyond step 0: waits
    EXPECT_EQ(confirm_inputs(h, 1, 0, {run.begin(), run.begin() + 3}), 3u);
    EXPECT_EQ(confirm_inputs(h, 1, 1, run), 4u);  // steps 1, 2 known; 3..6 new
    EXPECT_EQ(h.cars[1].confirmed_end, 7u);
    EXPECT_TRUE(same(input_at(h, 1, 6), kGasLeft));
    EXPECT_TRUE(same(input_at(h, 1, 2), kGasLeft));  // the first value of step 2 stayed
    EXPECT_EQ(h.conflicts, 1u);                      // step 2 came again differently
    EXPECT_EQ(confirm_inputs(h, 1, kNoStep - 2, run), 0u);
}

TEST(InputHistory, PredictsTheLastConfirmedInputAndFindsTheFirstWrongGuess) {
    InputHistory h;
    EXPECT_TRUE(same(input_for_run(h, 1, 0), Controls{}));  // nothing known: nothing pressed
    confirm_input(h, 1, 0, kGas);
    EXPECT_EQ(earliest_misprediction(h), 0u);
    clear_misprediction(h);
    for (uint32_t s = 1; s <= 5; ++s) EXPECT_TRUE(same(input_for_run(h, 1, s), kGas)) << s;
    EXPECT_TRUE(same(input_at(h, 1, 5), kGas));
    EXPECT_TRUE(same(input_at(h, 1, 9), kGas));  // not run yet: what it would be predicted
    EXPECT_EQ(earliest_misprediction(h), kNoStep);

    confirm_input(h, 1, 1, kGas);  // as guessed
    EXPECT_EQ(earliest_misprediction(h), kNoStep);
    confirm_input(h, 1, 2, kGas);
    confirm_input(h, 1, 3, kGasLeft);  // wrong
    confirm_input(h, 1, 4, kDrift);    // wrong too, but later
    EXPECT_EQ(earliest_misprediction(h), 3u);
    EXPECT_TRUE(same(h.cars[1].steps[3].predicted, kGas));
    EXPECT_TRUE(same(input_at(h, 1, 3), kGasLeft));

    clear_misprediction(h);
    EXPECT_EQ(earliest_misprediction(h), kNoStep);
    // Re-running step 5 now guesses from the newest confirmed input.
    EXPECT_TRUE(same(input_for_run(h, 1, 5), kDrift));
    confirm_input(h, 1, 5, kDrift);
    EXPECT_EQ(earliest_misprediction(h), kNoStep);
}

TEST(InputHistory, AStepGuessedAgainIsJudgedByItsLatestGuess) {
    InputHistory h;
    confirm_input(h, 1, 0, kGas);
    input_for_run(h, 1, 1);  // kGas
    input_for_run(h, 1, 2);  // kGas
    confirm_input(h, 1, 1, kGasLeft);
    EXPECT_EQ(earliest_misprediction(h), 1u);
    clear_misprediction(h);
    EXPECT_TRUE(same(input_for_run(h, 1, 2), kGasLeft));  // the re-run's guess
    confirm_input(h, 1, 2, kGasLeft);                     // right this time, though the first guess was not
    EXPECT_EQ(earliest_misprediction(h), kNoStep);

    // An input that arrives before its step ran was never guessed.
    confirm_input(h, 1, 3, kDrift);
    EXPECT_EQ(earliest_misprediction(h), kNoStep);
    EXPECT_TRUE(same(input_for_run(h, 1, 3), kDrift));
}

TEST(InputHistory, TheFrontierIsWhereEitherCarIsStillUnknown) {
    InputHistory h;
    EXPECT_EQ(confirmed_frontier(h), 0u);
    for (uint32_t s = 0; s < 10; ++s) confirm_input(h, 0, s, kGas);
    EXPECT_EQ(confirmed_frontier(h), 0u);
    EXPECT_FALSE(confirmed_for_both(h, 0));
    for (uint32_t s = 0; s < 4; ++s) confirm_input(h, 1, s, kGas);
    EXPECT_EQ(confirmed_frontier(h), 4u);
    EXPECT_TRUE(confirmed_for_both(h, 3));
    EXPECT_FALSE(confirmed_for_both(h, 4));
}

TEST(InputHistory, ForgettingKeepsWhatPredictionAndResendingNeed) {
    InputHistory h;
    for (uint32_t s = 0; s < 10; ++s) confirm_input(h, 0, s, s % 2 ? kGas : kGasLeft);
    for (uint32_t s = 0; s < 6; ++s) confirm_input(h, 1, s, kDrift);
    input_for_run(h, 1, 6);
    input_for_run(h, 1, 7);

    forget_before(h, 20);  // never past the frontier
    EXPECT_EQ(h.base_step, 6u);
    EXPECT_TRUE(same(input_at(h, 0, 2), Controls{}));  // forgotten
    EXPECT_TRUE(same(input_at(h, 0, 7), kGas));
    EXPECT_TRUE(h.cars[1].steps[0].ran_predicted);  // step 6's guess is still there to be judged
    confirm_input(h, 1, 6, kGas);
    EXPECT_EQ(earliest_misprediction(h), 6u);

    std::vector<Controls> out;
    EXPECT_EQ(confirmed_run(h, 0, 2, 100, out), 6u);  // from the oldest still held
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(same(out[0], kGasLeft));
    EXPECT_TRUE(same(out[3], kGas));
    EXPECT_EQ(confirmed_run(h, 0, 7, 2, out), 7u);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(confirmed_run(h, 0, 10, 5, out), 10u);
    EXPECT_TRUE(out.empty());

    // Everything confirmed forgotten: the prediction still knows the last input.
    confirm_input(h, 1, 7, kGasLeft);
    forget_before(h, 8);
    EXPECT_EQ(h.base_step, 8u);
    EXPECT_TRUE(same(predicted_input(h, 1), kGasLeft));
    EXPECT_TRUE(same(input_for_run(h, 1, 8), kGasLeft));
}

// A rollback loop in miniature: a "state" folded from both cars' inputs step
// by step, the remote inputs arriving late, in bursts, repeated and out of
// order, and the state re-run from a snapshot whenever the history names a
// wrong guess. When everything has arrived, every step's state must be the
// one the true inputs give; a missed misprediction would leave it wrong.
TEST(InputHistory, RerunningFromTheFirstWrongGuessEndsInTheTrueRace) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        const uint32_t steps = 600;
        std::vector<Controls> truth[2];
        for (int car = 0; car < 2; ++car) {
            Controls c;
            for (uint32_t s = 0; s < steps; ++s) {
                if (rng() % 8 == 0) unpack_controls(static_cast<uint8_t>(rng() % 16), c);  // players hold keys
                truth[car].push_back(c);
            }
        }
        auto fold = [](uint64_t state, const Controls& a, const Controls& b) {
            return (state ^ (pack_controls(a) | (pack_controls(b) << 4))) * 0x100000001b3ull + 1;
        };
        std::vector<uint64_t> true_state(steps + 1, 0xcbf29ce484222325ull);
        for (uint32_t s = 0; s < steps; ++s) true_state[s + 1] = fold(true_state[s], truth[0][s], truth[1][s]);

        InputHistory h;
        std::vector<uint64_t> snapshot(steps + 1, 0);  // state before step s
        snapshot[0] = true_state[0];
        uint32_t now = 0;  // steps run so far
        // Remote inputs arrive as runs at a later tick.
        std::multimap<uint32_t, std::pair<uint32_t, std::vector<Controls>>> in_flight;
        int rollbacks = 0;
        auto run_step = [&](uint32_t s) {
            Controls red = input_for_run(h, 0, s);
            Controls blue = input_for_run(h, 1, s);
            snapshot[s + 1] = fold(snapshot[s], red, blue);
        };
        std::vector<uint32_t> acked;  // what the remote side knows of our confirmations, by tick
        for (uint32_t tick = 0; tick < steps + 200; ++tick) {
            acked.push_back(h.cars[1].confirmed_end);
            if (tick < steps) {
                confirm_input(h, 0, tick, truth[0][tick]);
                // The remote side repeats what it has not seen acknowledged; the
                // acknowledgement is a few ticks old when it gets there.
                uint32_t ack_age = std::min<uint32_t>(tick, static_cast<uint32_t>(rng() % 6));
                uint32_t from = acked[tick - ack_age];
                std::vector<Controls> run(truth[1].begin() + from, truth[1].begin() + tick + 1);
                if (rng() % 4 != 0) in_flight.emplace(tick + 1 + rng() % 12, std::make_pair(from, run));
            } else if (tick == steps) {
                in_flight.emplace(tick + 1, std::make_pair(0u, truth[1]));  // the last repeat gets through
            }
            for (auto it = in_flight.begin(); it != in_flight.end() && it->first <= tick;) {
                confirm_inputs(h, 1, it->second.first, it->second.second);
                it = in_flight.erase(it);
            }
            uint32_t wrong = earliest_misprediction(h);
            if (wrong != kNoStep) {
                ASSERT_LT(wrong, now);
                clear_misprediction(h);
                ++rollbacks;
                for (uint32_t s = wrong; s < now; ++s) run_step(s);
            }
            if (tick < steps) run_step(now++);
        }
        ASSERT_EQ(confirmed_frontier(h), steps) << seed;
        EXPECT_GT(rollbacks, 10) << seed;
        for (uint32_t s = 0; s <= steps; ++s) ASSERT_EQ(snapshot[s], true_state[s]) << "seed " << seed << " step " << s;
    }
}
