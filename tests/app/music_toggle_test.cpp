// M must make the music audible whenever it says "music: on", also after a
// restart (L, another track) that started the song afresh. Heard through the
// mixer, as the audio thread would play it.
#include <gtest/gtest.h>

#include <vector>

#include "audio/music.h"
#include "game_test_support.h"

using game_test::GameOptions;
using game_test::GameTest;

namespace {

class MusicToggle : public GameTest {
  protected:
    void key(SDL_Scancode s) {
        testing::internal::CaptureStdout();
        press(s);
        frame_at(game_test::g_now + 16);
        log += testing::internal::GetCapturedStdout();
    }
    // Peak of the mixer output a quarter of a second on, once any fade has
    // settled; engines and effects off.
    int music_peak() {
        wait_for_music_loads();  // a restart's song decodes on a thread of its own
        audio.in_race = 0;
        std::vector<int16_t> out(11025);
        mix(audio, reinterpret_cast<uint8_t*>(out.data()), static_cast<int>(out.size() * 2));
        int peak = 0;
        for (size_t i = out.size() / 2; i < out.size(); ++i) peak = std::max(peak, std::abs(int(out[i])));
        return peak;
    }
    std::string log;
};

TEST_F(MusicToggle, AfterLOrAnotherTrackMusicOnIsHeardInPractice) {
    use_shipped_tracks();
    start(GameOptions{true, false, false, false, 1, 0});
    for (SDL_Scancode restart : {SDL_SCANCODE_L, SDL_SCANCODE_4}) {
        SCOPED_TRACE(SDL_GetScancodeName(restart));
        key(restart);
        key(SDL_SCANCODE_M);
        EXPECT_EQ(audio.music_playing, 0);
        EXPECT_LT(music_peak(), 50);
        log.clear();  // so the line is this round's, not the first one's
        key(SDL_SCANCODE_M);
        EXPECT_NE(log.find("music: on"), std::string::npos);
        EXPECT_EQ(audio.music_playing, 1);
        EXPECT_GT(music_peak(), 500);
    }
}

TEST_F(MusicToggle, InARaceMusicSwitchedOnDuringTheCountdownComesInAfterGo) {
    use_shipped_tracks();
    start(GameOptions{true, false, false, false, 1, 3});
    key(SDL_SCANCODE_L);
    key(SDL_SCANCODE_M);
    key(SDL_SCANCODE_M);
    EXPECT_EQ(audio.music_playing, 0);  // the countdown stays quiet
    const uint32_t go_after = game_test::g_now + 3400;
    for (uint32_t t = game_test::g_now; t < go_after; t += 50) frame_at(t);
    EXPECT_FALSE(game->countdown().running());
    EXPECT_EQ(audio.music_playing, 1);
    EXPECT_GT(music_peak(), 500);
}

}  // namespace
