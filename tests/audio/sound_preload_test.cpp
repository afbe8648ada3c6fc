// Sounds decoded ahead: what a load takes from the preload is what it would
// have decoded itself, and a failed decode speaks when the load happens.
#include "audio/sound_preload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/mp3_decode.h"
#include "audio/music.h"
#include "test_env.h"

TEST(SoundPreload, LoadsTakeWhatWasDecodedAheadAndSayItsLinesThen) {
    test_env::link_game_assets();
    const std::vector<int16_t> jingle = decode_mp3(kJingleFile, 22050);
    ASSERT_FALSE(jingle.empty());

    testing::internal::CaptureStderr();
    preload_sounds({kJingleFile, "sounds/nope.mp3", kCheerFile}, 22050);
    drop_preloaded_sounds();  // nothing decoded may speak unless it is taken
    preload_sounds({kJingleFile, "sounds/nope.mp3", kCheerFile}, 22050);
    std::vector<int16_t> taken;
    ASSERT_TRUE(take_preloaded_sound(kJingleFile, 22050, taken));
    EXPECT_EQ(taken, jingle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The failure's line comes out at the load, before the load's own line.
    testing::internal::CaptureStderr();
    AudioEngine e;
    EXPECT_FALSE(load_effect(e, 0, "sounds/nope.mp3"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mpg123_open(sounds/nope.mp3) failed: not a readable regular file\n"
              "load_sfx[0](sounds/nope.mp3): no samples\n");

    // Taken once only, never at another rate, never a file not listed: those
    // are decoded on the spot.
    std::vector<int16_t> again;
    EXPECT_FALSE(take_preloaded_sound(kJingleFile, 22050, again));
    EXPECT_FALSE(take_preloaded_sound(kCheerFile, 44100, again));
    EXPECT_FALSE(take_preloaded_sound(kStingFile, 22050, again));
    EXPECT_TRUE(again.empty());
    ASSERT_TRUE(load_effect(e, kSlotJingle, kJingleFile));
    EXPECT_EQ(e.effects[kSlotJingle], jingle);
    ASSERT_TRUE(load_effect(e, kSlotCheer, kCheerFile));
    EXPECT_EQ(e.effects[kSlotCheer], decode_mp3(kCheerFile, 22050));
    drop_preloaded_sounds();
}
