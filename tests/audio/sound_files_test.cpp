// Decoding the game's own MP3 files, and swapping tracks and effects into the
// engine, with and without an open (dummy) device.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/mp3_decode.h"
#include "audio/music.h"
#include "test_env.h"

namespace {

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the stream itself declares: the sample rate of its frames, the samples
// of one frame, and the exact length the encoder's tag gives (frames minus the
// encoder delay and padding). 0 for the length when there is no tag.
struct StreamFacts {
    int rate = 0;
    int frame_samples = 0;
    long long samples = 0;
};

StreamFacts stream_facts(const std::vector<uint8_t>& b) {
    StreamFacts f;
    size_t at = 0;
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3')
        at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
    if (at + 4 > b.size() || b[at] != 0xff || (b[at + 1] & 0xe0) != 0xe0) return f;
    int version = (b[at + 1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
    static const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    int rate_index = (b[at + 2] >> 2) & 3;
    if (version == 1 || rate_index == 3) return f;
    f.rate = kRates[version][rate_index];
    f.frame_samples = version == 3 ? 1152 : 576;
    bool mono = (b[at + 3] >> 6) == 3;
    size_t side = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t x = at + 4 + side;
    if (x + 8 > b.size()) return f;
    std::string tag(b.begin() + x, b.begin() + x + 4);
    if (tag != "Xing" && tag != "Info") return f;
    uint32_t flags = uint32_t(b[x + 4]) << 24 | b[x + 5] << 16 | b[x + 6] << 8 | b[x + 7];
    if (!(flags & 1)) return f;
    size_t p = x + 8;
    long long frames = (long long)b[p] << 24 | b[p + 1] << 16 | b[p + 2] << 8 | b[p + 3];
    p += 4;
    if (flags & 2) p += 4;
    if (flags & 4) p += 100;
    if (flags & 8) p += 4;
    if (p + 24 > b.size()) return f;
    int delay = b[p + 21] << 4 | b[p + 22] >> 4;
    int padding = (b[p + 22] & 0x0f) << 8 | b[p + 23];
    f.samples = frames * f.frame_samples - delay - padding;
    return f;
}

const char* const kAllFiles[] = {
    kDoorShutFile,     kEngineStartFile,  kJingleFile,       kCheerFile,        kStingFile,         kMenuMusicFile,
    kRaceSongFiles[0], kRaceSongFiles[1], kRaceSongFiles[2], kRaceSongFiles[3], kGameOverMusicFile,
};

}  // namespace

// Every shipped file decodes to its declared length, resampled to the mixer's
// rate and mixed down to one channel: a stereo file read as interleaved, or a
// rate left unforced, would be off by a factor, not by a frame.
TEST(DecodeMp3, GameFilesComeOutAtTheMixerRateWithinOneFrame) {
    for (const char* name : kAllFiles) {
        std::string path = test_env::game_dir() + "/" + name;
        StreamFacts f = stream_facts(read_bytes(path));
        ASSERT_GT(f.rate, 0) << name << ": not an MP3 stream";
        ASSERT_GT(f.samples, 0) << name << ": no encoder tag with the stream's length";
        for (int rate : {22050, 44100}) {
            std::vector<int16_t> s = decode_mp3(path, rate);
            double expected = double(f.samples) * rate / f.rate;
            double frame = double(f.frame_samples) * rate / f.rate;
            EXPECT_NEAR(double(s.size()), expected, frame) << name << " at " << rate << " Hz";
            if (rate != 22050 || s.empty()) continue;
            int peak = 0;
            for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
            EXPECT_GT(peak, 1000) << name << " decodes to near silence";
        }
    }
}

TEST(DecodeMp3, MissingFileIsEmptyWithItsMessage) {
    testing::internal::CaptureStderr();
    std::vector<int16_t> s = decode_mp3("sounds/nope.mp3", 22050);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(err.rfind("mpg123_open(sounds/nope.mp3) failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A pipe would hold the decoder (and the start-up) until someone writes to
// it; it and a folder are refused like a missing file.
TEST(DecodeMp3, OnlyPlainFilesAreOpened) {
    ASSERT_EQ(mkfifo("pipe.mp3", 0600), 0);
    ASSERT_EQ(mkdir("folder.mp3", 0700), 0);
    ASSERT_EQ(symlink("pipe.mp3", "link-to-pipe.mp3"), 0);
    for (const char* path : {"pipe.mp3", "folder.mp3", "link-to-pipe.mp3"}) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(decode_mp3(path, 22050).empty()) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("mpg123_open(") + path + ") failed: not a readable regular file\n");
    }
    // A link to a real file still plays.
    ASSERT_EQ(symlink((test_env::game_dir() + "/sounds/good-result.mp3").c_str(), "link.mp3"), 0);
    EXPECT_FALSE(decode_mp3("link.mp3", 22050).empty());
}

// Bytes that look like a stream but are not end in a read error; a file with
// no frame at all simply decodes to nothing, and loading it as an effect says so.
TEST(DecodeMp3, CorruptFilesAreEmpty) {
    std::string noise;
    uint32_t x = 7;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    ASSERT_TRUE(test_env::write_text("noise.mp3", noise));
    testing::internal::CaptureStderr();
    std::vector<int16_t> s = decode_mp3("noise.mp3", 22050);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.empty()) << s.size() << " samples";
    EXPECT_EQ(err.rfind("mpg123_read(noise.mp3) error: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    for (const char* text : {"this is not an mp3 file\n", ""}) {
        ASSERT_TRUE(test_env::write_text("bad.mp3", text));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(decode_mp3("bad.mp3", 22050).empty());
        AudioEngine e;
        EXPECT_FALSE(load_effect(e, 0, "bad.mp3"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "load_sfx[0](bad.mp3): no samples\n");
    }
}

TEST(Effects, LoadLeavesTheSlotIdleUntilPlayed) {
    test_env::link_game_assets();
    AudioEngine e;
    ASSERT_TRUE(load_effect(e, 1, kEngineStartFile));
    ASSERT_FALSE(e.effects[1].empty());
    EXPECT_EQ(e.effect_pos[1], e.effects[1].size());
    load_finish_effects(e);
    for (int k : {kSlotJingle, kSlotCheer, kSlotSting}) {
        EXPECT_FALSE(e.effects[k].empty()) << "slot " << k;
        EXPECT_EQ(e.effect_pos[k], e.effects[k].size()) << "slot " << k;
    }
}

TEST(Effects, FailedLoadKeepsThePreviousSamples) {
    AudioEngine e;
    e.effects[3] = {1, 2, 3};
    e.effect_pos[3] = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_effect(e, 3, "sounds/missing.mp3"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("load_sfx[3](sounds/missing.mp3): no samples\n"), std::string::npos) << err;
    EXPECT_EQ(e.effects[3], (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(e.effect_pos[3], 1u);

    for (int slot : {-1, 8, 100}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_effect(e, slot, kJingleFile)) << slot;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "slot " << slot << " is refused before decoding";
    }
}

TEST(Effects, PlayWritesTheVolumeThenCountsTheRequest) {
    AudioEngine e;
    play_effect(e, 6, 0.25f);
    play_effect(e, 6, 0.5f);
    EXPECT_EQ(e.effect_count[6].load(), 2);
    EXPECT_FLOAT_EQ(e.effect_volume[6], 0.5f);
    play_effect(e, 8, 1.0f);  // out of range: ignored
    play_effect(e, -1, 1.0f);
}

TEST(Music, PlayReplacesAndRewindsTheTrack) {
    test_env::link_game_assets();
    AudioEngine e;
    e.music_playing = 0;
    e.music_volume = 0.3f;
    e.music_fade = 0.002f;
    ASSERT_TRUE(play_music(e, kMenuMusicFile));
    EXPECT_FALSE(e.music.empty());
    EXPECT_EQ(e.music_pos, 0u);
    // The caller owns the switches.
    EXPECT_EQ(e.music_playing, 0);
    EXPECT_FLOAT_EQ(e.music_volume, 0.3f);
    EXPECT_FLOAT_EQ(e.music_fade, 0.002f);

    e.music_pos = 12345;
    ASSERT_TRUE(play_music(e, kMenuMusicFile));
    EXPECT_EQ(e.music_pos, 0u) << "the same track starts again from its beginning";

    testing::internal::CaptureStderr();
    EXPECT_FALSE(play_music(e, "music/none.mp3"));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(e.music.empty()) << "a failed load still replaces the old track";
}

// A song asked for without waiting: silence at once (the old track is gone),
// then the song from its start; the newest request wins, a song played at
// once included; and its fade in waits for it.
TEST(Music, SoonIsSilentAtOnceThenTheSongFromItsStart) {
    test_env::link_game_assets();
    AudioEngine e;
    e.music.assign(1000, 1234);
    e.music_pos = 500;
    e.music_playing = 1;
    play_music_soon(e, kMenuMusicFile);
    EXPECT_TRUE(e.music.empty());
    std::vector<int16_t> out(2048);
    mix(e, reinterpret_cast<uint8_t*>(out.data()), int(out.size() * 2));
    EXPECT_FLOAT_EQ(e.music_gain, 0.0f) << "the fade waits for the song";
    wait_for_music_loads();
    EXPECT_GT(e.music.size(), 100000u);
    EXPECT_EQ(e.music_pos, 0u);

    testing::internal::CaptureStderr();
    play_music_soon(e, kRaceSongFiles[1]);
    play_music_soon(e, "music/none.mp3");  // while the first may still decode
    wait_for_music_loads();
    EXPECT_TRUE(e.music.empty()) << "the later request wins";
    play_music_soon(e, kRaceSongFiles[2]);
    EXPECT_TRUE(play_music(e, kMenuMusicFile));
    const size_t menu = e.music.size();
    wait_for_music_loads();
    EXPECT_EQ(e.music.size(), menu) << "a song played at once is not replaced by an older request";
    testing::internal::GetCapturedStderr();
    finish_music_loads();
}

// An engine that goes while its song decodes is never touched after it:
// the decode is waited for and its song dropped (the sanitizers see any use).
TEST(Music, AnEngineGoneWhileItsSongDecodesIsLeftAlone) {
    test_env::link_game_assets();
    for (int i = 0; i < 3; ++i) {
        auto engine = std::make_unique<AudioEngine>();
        play_music_soon(*engine, kRaceSongFiles[i]);
        engine.reset();
    }
    AudioEngine e;
    play_music_soon(e, kMenuMusicFile);
    wait_for_music_loads();
    EXPECT_FALSE(e.music.empty()) << "the loader goes on for the next engine";
}

// The same swaps with a real (dummy-driver) device running the mixer on its
// own thread, so the locking path is exercised.
TEST(Music, SwapsWhileTheDeviceIsPlaying) {
    test_env::link_game_assets();
    AudioEngine e;
    ASSERT_TRUE(start_audio(e)) << SDL_GetError();
    ASSERT_NE(e.device, 0u);
    EXPECT_EQ(e.rate, 22050);
    e.music_playing = 1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(play_music(e, kRaceSongFiles[i]));
        EXPECT_TRUE(load_effect(e, kSlotJingle, kJingleFile));
        play_effect(e, kSlotJingle, 0.6f);
    }
    stop_audio(e);
    EXPECT_EQ(e.device, 0u);
    stop_audio(e);
    release_audio_buffers(e);
    EXPECT_TRUE(e.music.empty());
    EXPECT_TRUE(e.effects[kSlotJingle].empty());
    SDL_Quit();
}

TEST(AudioStart, ResetsTheEffectSlots) {
    AudioEngine e;
    e.effect_count[4].store(3);
    e.effect_seen[4] = 2;
    e.effect_pos[4] = 99;
    e.effect_volume[4] = 0.1f;
    ASSERT_TRUE(start_audio(e)) << SDL_GetError();
    stop_audio(e);
    EXPECT_EQ(e.effect_seen[4], 0);
    EXPECT_EQ(e.effect_count[4].load(), 0);
    EXPECT_EQ(e.effect_pos[4], 0u);
    EXPECT_FLOAT_EQ(e.effect_volume[4], 1.0f);
    SDL_Quit();
}

TEST(AudioStart, UnavailableDriverReportsAudioDisabled) {
    // Only the named driver is tried, for all its rounds; SDL's default then
    // honours the same name and fails too.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioEngine e;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(start_audio(e));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.device, 0u);
    EXPECT_EQ(err.rfind("Audio disabled: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    stop_audio(e);
    SDL_Quit();
}
