#include "sim/trig_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A remembered answer must be the very one std::sin and std::cos give, also
// for angles that share a slot, for -0.0 beside 0.0 (sines of opposite sign)
// and for an empty slot's own angle.
TEST(TrigMemo, AnswersAreTheLibraryOnesToTheBit) {
    std::vector<double> angles = {
        0.0, -0.0, 1.0, -1.0, 3.141592653589793, -3.141592653589793, 1e-300, 1e6, std::nextafter(1.0, 2.0)};
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> turn(-4, 4);
    for (int i = 0; i < 4000; ++i) angles.push_back(turn(rng));  // far more angles than slots
    for (int pass = 0; pass < 2; ++pass)
        for (double a : angles) {
            const SinCos got = sin_cos(a);
            ASSERT_TRUE(same_bits(got.sin, std::sin(a)) && same_bits(got.cos, std::cos(a))) << a << " pass " << pass;
        }
    const SinCos nan = sin_cos(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.sin) && std::isnan(nan.cos));
}

}  // namespace
