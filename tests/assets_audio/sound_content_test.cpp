// What the asset tool's music and effects sound like once decoded the way the
// game decodes them (mono, 16-bit, 22050 Hz): long enough, audible, unclipped,
// effects that start and end in silence and songs whose loop point does not click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoded_sound.h"
#include "test_env.h"

namespace {

using sound_test::decode;
using sound_test::kRate;
using sound_test::kSongs;
using sound_test::rms_dbfs;

// Share of samples pinned at full scale: a few are survivable, a run is distortion.
double clipped_share(const std::vector<int16_t>& s) {
    size_t n = std::count_if(s.begin(), s.end(), [](int16_t v) { return v >= 32767 || v <= -32767; });
    return double(n) / std::max<size_t>(1, s.size());
}

struct Expect {
    const char* file;
    double min_s, max_s;
};

const Expect kEffects[] = {
    {"sounds/car-door-shut.mp3", 0.2, 1.0},        {"sounds/car-engine.mp3", 1.5, 2.6},
    {"sounds/good-result.mp3", 1.2, 1.8},          {"sounds/crowd-cheering.mp3", 6.0, 8.0},
    {"sounds/exhilarating-electro.mp3", 3.0, 6.0},
};

}  // namespace

TEST(SoundContent, EffectsHaveTheirLengthAreAudibleAndStartAndEndInSilence) {
    for (const Expect& e : kEffects) {
        SCOPED_TRACE(e.file);
        std::vector<int16_t> s = decode(test_env::game_dir() + "/" + e.file);
        ASSERT_FALSE(s.empty());
        double seconds = double(s.size()) / kRate;
        EXPECT_GE(seconds, e.min_s);
        EXPECT_LE(seconds, e.max_s);
        EXPECT_GT(rms_dbfs(s, 0, s.size()), -24.0);
        EXPECT_LT(clipped_share(s), 1e-4);
        // a restarted effect cuts the previous one off: its last samples must be near silence
        EXPECT_LT(rms_dbfs(s, s.size() - kRate / 100, kRate / 100), -45.0);
        EXPECT_LT(std::abs(s.front()), 2000);
    }
}

TEST(SoundContent, SongsAreMinuteLongLoudLoopsThatDoNotClickAtTheLoopPoint) {
    std::vector<size_t> lengths;
    for (const char* file : kSongs) {
        SCOPED_TRACE(file);
        std::vector<int16_t> s = decode(test_env::game_dir() + "/" + file);
        ASSERT_GT(s.size(), size_t(kRate));
        double seconds = double(s.size()) / kRate;
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 150.0);
        EXPECT_GT(rms_dbfs(s, 0, s.size()), -20.0);
        EXPECT_LT(clipped_share(s), 1e-4);
        // no stretch of a second falls silent: the music carries on through every section
        for (size_t at = 0; at + kRate <= s.size(); at += kRate / 2)
            ASSERT_GT(rms_dbfs(s, at, kRate), -40.0) << "quiet at " << double(at) / kRate << " s";
        // the jump from the last sample back to the first is no bigger than the
        // music's own steps: a release cut off at the end would stand out here
        std::vector<int> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        EXPECT_LE(std::abs(s.front() - s.back()), steps[steps.size() * 999 / 1000]);
        // and the level carries across the loop point as it does across any bar line
        EXPECT_NEAR(rms_dbfs(s, s.size() - kRate / 5, kRate / 5), rms_dbfs(s, 0, kRate / 5), 10.0);
        lengths.push_back(s.size());
    }
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(std::unique(lengths.begin(), lengths.end()), lengths.end()) << "two songs share one length";
}
