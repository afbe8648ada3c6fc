// The balance between what the asset tool makes and what the game plays over
// it: every song at one loudness, the finish cues standing out of the race
// music without jumping at the players, and a wall bump that is clearly heard.
// Levels are compared as the game plays them, each file scaled by the volume
// its caller uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/game_loop.h"
#include "audio/audio_engine.h"
#include "decoded_sound.h"
#include "test_env.h"

namespace {

using sound_test::decode;
using sound_test::kSongs;
using sound_test::loud_part_dbfs;

// Every song's loud part sits within 1 dB of this.
constexpr double kSongTargetDbfs = -13.0;

double db(double gain) {
    return 20 * std::log10(gain);
}

double file_level(const char* file) {
    std::vector<int16_t> s = decode(test_env::game_dir() + "/" + file);
    return s.empty() ? -200 : loud_part_dbfs(s);
}

// The race music as heard at the default music volume: the mean loudness of
// the race playlist.
double race_music_heard() {
    static const double level = [] {
        double sum = 0;
        for (int i = 1; i <= 4; ++i) sum += file_level(kSongs[i]);
        return sum / 4 + db(kDefaultMusicVolume);
    }();
    return level;
}

}  // namespace

TEST(Loudness, EverySongSitsWithinOneDecibelOfTheTarget) {
    for (const char* file : kSongs) {
        double level = file_level(file);
        std::printf("loudness: %-45s %6.1f dBFS\n", file, level);
        EXPECT_NEAR(level, kSongTargetDbfs, 1.0) << file;
    }
}

TEST(Loudness, FinishCuesStandOutOfTheRaceMusicByAtMostFourDecibels) {
    // the volumes the finish cues play them at
    struct Cue {
        const char* file;
        float volume;
    } cues[] = {{"sounds/good-result.mp3", 0.6f},
                {"sounds/crowd-cheering.mp3", 0.8f},
                {"sounds/exhilarating-electro.mp3", 1.0f}};
    const double music = race_music_heard();
    for (const Cue& c : cues) {
        double above = file_level(c.file) + db(c.volume) - music;
        std::printf("loudness: %-45s %+5.1f dB over the race music\n", c.file, above);
        EXPECT_GE(above, 0.5) << c.file << " is lost under the music";
        EXPECT_LE(above, 4.5) << c.file << " jumps out of the music";
    }
}

TEST(Loudness, AFullBumpIsAsLoudAsTheRaceMusicAndAWeakOneStillHeard) {
    struct Case {
        float strength;
        double min_db, max_db;  // relative to the race music
    } cases[] = {{1.0f, -3.0, 4.0}, {0.2f, -17.0, -9.0}};
    for (const Case& c : cases) {
        AudioEngine e;
        request_bump(e.car_in[0], c.strength);
        std::vector<int16_t> out(sound_test::kRate / 20);  // the thud of the first 50 ms
        mix(e, reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
        double above = sound_test::rms_dbfs(out, 0, out.size()) - race_music_heard();
        std::printf("loudness: bump at strength %.1f                        %+5.1f dB over the race music\n",
                    c.strength, above);
        EXPECT_GE(above, c.min_db);
        EXPECT_LE(above, c.max_db);
    }
}

// Both cars flat out (accelerating at the drive a car settles at on full
// throttle, SIM_REV_MAX less a twelfth, one a shade slower so that their
// tones do not add up in phase, as two real cars' never do) against the race
// music: the engines alone, and with both cars drifting, come out within 3 dB
// of the music, so the cars are heard over it without drowning it.
TEST(Loudness, TwoCarsAtFullThrottleSitWithinThreeDecibelsOfTheRaceMusic) {
    for (bool drifting : {false, true}) {
        AudioEngine e;
        e.in_race = 1;
        for (int p = 0; p < 2; ++p) {
            CarSoundInput& in = e.car_in[p];
            in.drive = static_cast<float>(SIM_REV_MAX - 1.0 / 12 - 0.01 * p);
            in.accelerating = 1;
            in.drifting = drifting;
        }
        std::vector<int16_t> out(sound_test::kRate * 2);
        mix(e, reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
        // the first half second lets the engine tone's filter settle
        const double cars = sound_test::rms_dbfs(out, out.size() / 4, out.size());
        const double against = cars - race_music_heard();
        std::printf("loudness: two cars flat out%s                  %+5.1f dB over the race music\n",
                    drifting ? ", drifting" : "          ", against);
        EXPECT_GE(against, -3.0);
        EXPECT_LE(against, 3.0);
    }
}
