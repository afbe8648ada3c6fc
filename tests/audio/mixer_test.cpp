// The mixer on an engine without a device, buffer by buffer as SDL calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/music.h"

namespace {

// Runs mix() on bare engines and checks the 16-bit samples it writes, either against a formula or
// against a second engine that differs in one setting. A test sets fields or makes a request, then
// run_mix pulls the sound. Gains, positions and phases carry over from one run to the next, so the
// order and length of runs within a test matter.
constexpr int kBuffer = 1024;

// Mixes `samples` samples in SDL-sized buffers.
std::vector<int16_t> run_mix(AudioEngine& e, int samples) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buf(kBuffer * 2);
    while (static_cast<int>(out.size()) < samples) {
        // The last buffer is cut to fit, so the engine advances by exactly the number asked for:
        // 6000 samples are five buffers of 1024 and one of 880.
        int n = std::min(kBuffer, samples - static_cast<int>(out.size()));
        mix(e, buf.data(), n * 2);
        for (int i = 0; i < n; ++i) {
            int16_t s;
            // Copied byte by byte because the buffer is a byte array; mix() takes its length in
            // bytes, hence the factors of 2.
            std::memcpy(&s, &buf[2 * i], 2);
            out.push_back(s);
        }
    }
    return out;
}

// Covers from up to but not including to; an empty range would divide by zero.
double rms(const std::vector<int16_t>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

int upward_crossings(const std::vector<int16_t>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0 && v[i] >= 0) ++n;
    return n;
}

// p counts from 0, so 1 - p is the other car, whose tone would otherwise disturb the measurement.
void only_player(AudioEngine& e, int p) {
    e.car_in[1 - p].volume = 0;
}

}  // namespace

TEST(Mixer, FreshEngineHasItsStartValues) {
    AudioEngine e;
    for (const CarSoundInput& in : e.car_in) EXPECT_FLOAT_EQ(in.volume, 1.0f);
    // The fixed seeds give two fresh engines the same noise, which the tests that subtract one
    // engine from another depend on.
    EXPECT_EQ(e.voice[0].rng, 12648430u);
    EXPECT_EQ(e.voice[1].rng, 2667084199u);
    EXPECT_FLOAT_EQ(e.beep_freq, 440.0f);
    EXPECT_FLOAT_EQ(e.music_volume, 0.6f);
    EXPECT_FLOAT_EQ(e.music_fade, 0.0015f);
    EXPECT_EQ(e.music_playing, 0);
    EXPECT_EQ(e.effects_on, 1);
    EXPECT_EQ(e.in_race, 0);
    EXPECT_EQ(e.rate, 22050);
    EXPECT_EQ(e.device, 0u);
    for (int k = 0; k < kEffectSlots; ++k) {
        EXPECT_FLOAT_EQ(e.effect_volume[k], 1.0f);
        EXPECT_EQ(e.effect_pos[k], 0u);
    }
    // Nothing requested, not racing: silence.
    for (int16_t s : run_mix(e, 4096)) ASSERT_EQ(s, 0);
}

// Two upward zero crossings per period of the fast sawtooth against one of
// the slow one: the sum crosses upwards f times a second.
TEST(Mixer, EnginePitchFollowsDrive) {
    struct Case {
        int player;
        float drive;
        double hz;
    };
    // The expected pitch is 45 + 120 * |drive| Hz: drive 0.25 gives 75, and -1 gives 165 just as 1
    // does.
    for (Case c :
         {Case{0, 0.0f, 45}, Case{0, 0.5f, 105}, Case{0, 1.0f, 165}, Case{1, -1.0f, 165}, Case{1, 0.25f, 75}}) {
        AudioEngine e;
        e.in_race = 1;
        only_player(e, c.player);
        e.car_in[c.player].drive = c.drive;
        // Four seconds make one crossing worth 0.25 Hz, well inside the 3 % tolerance, which is
        // 1.35 Hz at the lowest pitch.
        std::vector<int16_t> out = run_mix(e, 22050 * 4);
        double measured = upward_crossings(out) / 4.0;
        EXPECT_NEAR(measured, c.hz, c.hz * 0.03) << "player " << c.player + 1 << " drive " << c.drive;
    }
}

TEST(Mixer, EffectsSwitchSilencesCarsButNotBumps) {
    auto make = [](float volume) {
        auto e = std::make_unique<AudioEngine>();
        e->in_race = 1;
        e->effects_on = 0;
        for (CarSoundInput& in : e->car_in) {
            in.drive = 1.0f;
            in.drifting = 1;
            in.accelerating = 1;
            in.rumble = 1.0f;
        }
        e->car_in[0].volume = volume;
        e->car_in[1].volume = 0;
        return e;
    };
    auto full = make(1.0f);
    for (int16_t s : run_mix(*full, 4096)) ASSERT_EQ(s, 0);

    auto half = make(0.5f);
    // Brings this engine as far along as the full one before the bumps are requested, so that the
    // two can be compared sample by sample. Half the volume must then give half of each sample,
    // give or take rounding.
    run_mix(*half, 4096);
    request_bump(full->car_in[0], 1.0f);
    request_bump(half->car_in[0], 1.0f);
    std::vector<int16_t> a = run_mix(*full, 4096);
    std::vector<int16_t> b = run_mix(*half, 4096);
    EXPECT_GT(rms(a, 0, 2048), 50.0);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(b[i], a[i] / 2.0, 1.0) << "sample " << i;
}

// Two engines differing only in `rumble` hear the same engine tone and noise,
// so their difference is the rumble voice alone.
TEST(Mixer, KerbRumbleIsHeardAtAStandstill) {
    auto rumble_of = [](float drive, float rumble) {
        AudioEngine with, without;
        for (AudioEngine* e : {&with, &without}) {
            e->in_race = 1;
            only_player(*e, 0);
            e->car_in[0].volume = 3.0f;  // loud enough to measure, clear of clipping
            e->car_in[0].drive = drive;
        }
        // The one setting that differs; engine tone and noise are equal in both and cancel in the
        // subtraction.
        with.car_in[0].rumble = rumble;
        std::vector<int16_t> a = run_mix(with, 22050), b = run_mix(without, 22050);
        std::vector<int16_t> d(a.size());
        for (size_t i = 0; i < a.size(); ++i) d[i] = static_cast<int16_t>(a[i] - b[i]);
        return rms(d, 0, d.size());
    };
    double kerb = rumble_of(0.0f, 0.6f);
    EXPECT_GT(kerb, 50.0);
    EXPECT_LT(rumble_of(0.0f, 0.0f), 1e-9) << "no rumble on the road";
    // Gain (0.75 l + 0.25) * rumble * 7000: grass is 1/0.6 of a kerb, full
    // drive four times a standstill.
    EXPECT_NEAR(rumble_of(0.0f, 1.0f) / kerb, 1.0 / 0.6, 0.03);
    // At rumble 0.6 the gain is 0.25 * 0.6 * 7000 = 1050 at a standstill and 1.0 * 0.6 * 7000 =
    // 4200 at full drive.
    EXPECT_NEAR(rumble_of(1.0f, 0.6f) / kerb, 4.0, 0.06);
}

TEST(Mixer, SkidNeedsDriftingAndIsLouderWhileAccelerating) {
    auto level = [](uint8_t drifting, uint8_t accelerating) {
        AudioEngine with, without;
        for (AudioEngine* e : {&with, &without}) {
            e->in_race = 1;
            only_player(*e, 0);
            e->car_in[0].drive = 1.0f;
            // Set in both engines, so what accelerating does to the engine tone cancels and the
            // difference holds the skid alone.
            e->car_in[0].accelerating = accelerating;
        }
        with.car_in[0].drifting = drifting;
        std::vector<int16_t> a = run_mix(with, 22050), b = run_mix(without, 22050);
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += double(a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(sum / a.size());
    };
    EXPECT_LT(level(0, 1), 1e-9);
    double coasting = level(1, 0), pushing = level(1, 1);
    EXPECT_GT(coasting, 20.0);
    EXPECT_GT(pushing, coasting * 1.5);
}

TEST(Mixer, LapBeepHasItsLengthAndEnvelope) {
    AudioEngine e;
    // 0.2 s at 22050 Hz is 4410 samples.
    request_beep(e, 1000.0f, 0.2f, 1.0f);
    std::vector<int16_t> out = run_mix(e, 6000);
    EXPECT_EQ(e.beep_length, 4410);
    const double step = 1000.0 * 2 * M_PI / 22050;
    auto expected = [&](int i) {
        // Rises over the first 110 samples, holds, and falls over the last 441: sample 55 is at
        // half level, sample 4200 at 210 / 441, about 0.48.
        double env = i < 110 ? i / 110.0 : i > 4410 - 441 ? (4410 - i) / 441.0 : 1.0;
        return std::sin(i * step) * env * 9000.0;
    };
    // The indices lie on both sides of the envelope's two corners and of a buffer boundary, 2047
    // to 2048, where a phase that did not carry over would show.
    for (int i : {1, 5, 50, 109, 110, 111, 1000, 2047, 2048, 3968, 3969, 3970, 4200, 4409})
        EXPECT_NEAR(out[i], expected(i), 1.5) << "sample " << i;
    int peak = 0;
    for (int i = 0; i < 110; ++i) peak = std::max(peak, std::abs(int(out[i])));
    EXPECT_LE(peak, 9000);
    for (int i = 4410; i < 6000; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

TEST(Mixer, NewBeepRestartsARunningOne) {
    AudioEngine e;
    request_beep(e, 440.0f, 0.2f, 1.0f);
    run_mix(e, 1024);
    // The first beep still has 3386 samples to go. The new one must take over pitch, length and
    // volume at once, without a remnant of the old phase.
    request_beep(e, 880.0f, 0.1f, 0.5f);
    std::vector<int16_t> out = run_mix(e, 4096);
    EXPECT_EQ(e.beep_length, 2205);
    EXPECT_EQ(out[0], 0) << "restarts at phase 0";
    const double step = 880.0 * 2 * M_PI / 22050;
    // The last index, 1500, comes before the release of the 2205-sample beep, so the expected
    // value needs just the attack.
    for (int i : {10, 55, 500, 1500})
        EXPECT_NEAR(out[i], std::sin(i * step) * std::min(1.0, i / 110.0) * 0.5 * 9000.0, 1.5) << i;
    for (int i = 2205; i < 4096; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

// The fitted decay of the bump's level: 0.9988 per sample reaches 1 % after
// about 3840 samples; below 0.001 the voice stops altogether.
TEST(Mixer, BumpDecaysToOnePercentInAbout3840Samples) {
    AudioEngine e;
    only_player(e, 1);
    request_bump(e.car_in[1], 1.0f);
    std::vector<int16_t> out = run_mix(e, 8192);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    // Fits a straight line to the logarithm of the level, taken at the middle of 256-sample
    // windows; an exponential decay is straight there. The first window, with the onset, is left
    // out, and the last ends at 4096, while the voice still sounds, so no logarithm of zero
    // arises.
    for (int w = 1; w < 16; ++w) {
        double x = w * 256 + 128, y = std::log(rms(out, w * 256, w * 256 + 256));
        sx += x, sy += y, sxx += x * x, sxy += x * y, ++n;
    }
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    // The slope should be ln 0.9988, about -0.0012 per sample, and ln 0.01 divided by that is
    // about 3835.
    EXPECT_NEAR(std::log(0.01) / slope, 3840.0, 400.0);
    // A level of 0.001 is reached after about 5750 samples, so from 6000 on the output must be
    // exactly zero.
    for (int i = 6000; i < 8192; ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

TEST(Mixer, SumsBeyondSixteenBitsClipInsteadOfWrapping) {
    AudioEngine e;
    // Volume 10 takes the peak to 90000, far beyond 16 bits, and the 11025 samples of the beep
    // outlast the run.
    request_beep(e, 100.0f, 0.5f, 10.0f);
    std::vector<int16_t> out = run_mix(e, 8000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
    const double step = 100.0 * 2 * M_PI / 22050;
    // A wrapped sum would change sign, 40000 turning into -25536, so the sign must follow the
    // sine. The attack and the samples near a zero crossing are left out.
    for (int i = 200; i < 8000; ++i) {
        double s = std::sin(i * step);
        if (s > 0.05) {
            ASSERT_GT(out[i], 0) << i;
        } else if (s < -0.05) {
            ASSERT_LT(out[i], 0) << i;
        }
    }
}

TEST(Mixer, MusicGainFollowsTheFadeCoefficient) {
    AudioEngine e;
    // Constant music makes the output the gain times 10000, and 50000 samples are enough that it
    // does not loop.
    e.music.assign(50000, 10000);
    e.music_playing = 1;
    std::vector<int16_t> out = run_mix(e, 4096);
    // gain after i+1 samples: 0.6 (1 - 0.9985^(i+1)); 667 samples is one time constant.
    for (int i : {0, 100, 666, 1023, 1024, 3000})
        EXPECT_NEAR(out[i], 10000 * 0.6 * (1 - std::pow(1 - 0.0015, i + 1)), 2.0) << "sample " << i;
    EXPECT_NEAR(out[666], 10000 * 0.6 * (1 - std::exp(-1.0)), 6.0);

    e.music_fade = 0.01f;
    e.music_volume = 0.3f;
    // The gain glides from about 0.6 to the new target without a jump; 2048 samples at 0.01 leave
    // practically nothing of the difference, so 0.3 * 10000 is expected.
    out = run_mix(e, 2048);
    EXPECT_NEAR(out[2047], 3000, 2);
}

TEST(Mixer, FadedOutMusicRestartsFromItsFirstSample) {
    AudioEngine e;
    e.music.resize(100000);
    // Even samples are positive and odd ones negative, so the signs after the restart tell whether
    // playback began on an even sample.
    for (size_t i = 0; i < e.music.size(); ++i) e.music[i] = static_cast<int16_t>(i % 2 ? -30000 : 30000);
    e.music_playing = 1;
    run_mix(e, 5000);
    EXPECT_EQ(e.music_pos, 5000u);
    e.music_playing = 0;
    // Falling from about 0.6 to 0.0005 takes some 4700 samples, so 10000 leave ample time for the
    // fade and the rewind.
    run_mix(e, 10000);
    EXPECT_EQ(e.music_pos, 0u);
    EXPECT_LE(e.music_gain, 0.0005f);

    e.music_playing = 1;
    std::vector<int16_t> out = run_mix(e, 1024);
    // The fade-in starts again from nothing: the first gain is 0.6 * 0.0015 = 0.0009, which makes
    // a sample of 27.
    double g0 = e.music_volume * 0.0015;
    EXPECT_NEAR(out[0], 30000 * g0, 1.0);
    EXPECT_LT(out[1], 0);
    EXPECT_EQ(e.music_pos, 1024u);
}

TEST(Mixer, MusicLoops) {
    AudioEngine e;
    for (int i = 0; i < 300; ++i) e.music.push_back(static_cast<int16_t>(i * 100));
    e.music_playing = 1;
    e.music_volume = 1.0f;
    // Starting at the target volume keeps the fade out of the result; sample 650 is then the third
    // pass at index 50, 5000.
    e.music_gain = 1.0f;
    std::vector<int16_t> out = run_mix(e, 1000);
    for (int i : {0, 1, 299, 300, 301, 650, 999}) EXPECT_NEAR(out[i], (i % 300) * 100, 1) << i;
}

TEST(Mixer, EffectPlaysOnceAndRestartsOnANewRequest) {
    AudioEngine e;
    e.effects[5].resize(3000);
    for (int i = 0; i < 3000; ++i) e.effects[5][i] = static_cast<int16_t>(i + 1);
    // A position equal to the length means finished, so the slot stays quiet until play_effect
    // rewinds it.
    e.effect_pos[5] = 3000;  // loaded: idle until requested
    for (int16_t s : run_mix(e, 1024)) ASSERT_EQ(s, 0);

    play_effect(e, 5, 2.0f);
    std::vector<int16_t> out = run_mix(e, 2048);
    for (int i : {0, 1, 2047}) EXPECT_EQ(out[i], 2 * (i + 1));
    // Requested with 952 samples unplayed: the slot starts over at the new volume and does not
    // finish the old pass first.
    play_effect(e, 5, 1.0f);
    out = run_mix(e, 4096);
    for (int i : {0, 1, 2999}) EXPECT_EQ(out[i], i + 1);
    for (int i = 3000; i < 4096; ++i) ASSERT_EQ(out[i], 0) << "a slot plays once";
}

TEST(Mixer, EmptySlotsAndEmptyMusicAreSilent) {
    AudioEngine e;
    e.music_playing = 1;
    // With the gain already up, silence here cannot come from a fade; music without samples has
    // nothing to loop over.
    e.music_gain = 0.6f;
    for (int k = 0; k < kEffectSlots; ++k) play_effect(e, k, 1.0f);
    for (int16_t s : run_mix(e, 2048)) ASSERT_EQ(s, 0);
}

TEST(Mixer, MusicBeepAndEffectsAddUp) {
    AudioEngine e;
    e.music.assign(4096, 1000);
    e.music_playing = 1;
    e.music_volume = 1.0f;
    e.music_gain = 1.0f;
    e.effects[2].assign(4096, 300);
    e.effects[4].assign(4096, -100);
    play_effect(e, 2, 1.0f);
    // Each effect is scaled by its own volume before the sum, so -100 counts as -50.
    play_effect(e, 4, 0.5f);
    std::vector<int16_t> out = run_mix(e, 1024);
    EXPECT_EQ(out[100], 1000 + 300 - 50);
}

// Cues are timed on this count, so it must advance by exactly what was
// written, odd-sized buffers included.
TEST(Mixer, CountsTheSamplesItProduced) {
    AudioEngine e;
    EXPECT_EQ(e.samples_mixed.load(), 0u);
    // Three full buffers and one of 100 samples.
    run_mix(e, 3 * kBuffer + 100);
    EXPECT_EQ(e.samples_mixed.load(), 3u * kBuffer + 100);
    uint8_t odd[5];
    // Five bytes hold two whole samples, so the count grows by 2; the null buffer after it must
    // add nothing.
    mix(e, odd, 5);
    mix(e, nullptr, 64);
    EXPECT_EQ(e.samples_mixed.load(), 3u * kBuffer + 102);
}
