// A race between two named players is counted once in head_to_head.txt when it
// ends; practice and the arcade modes never are.
#include <gtest/gtest.h>

#include <filesystem>

#include "game_test_support.h"
#include "store/head_to_head.h"

using game_test::GameOptions;
using game_test::GameTest;

namespace {

// Steps a real game frame by frame past staged finishes and checks the printed head-to-head line,
// the stored file and the race outcome. begin() has to run first: it clears the stored file,
// starts the game and then names the players. A test next plants finish ticks with edit_race
// instead of driving the cars, and the frames that follow let the game end the race by itself.
class RaceOutcomeTest : public GameTest {
  protected:
    void begin(bool arcade, int32_t laps) {
        std::filesystem::remove(head_to_head_path());
        use_shipped_tracks();
        start(GameOptions{!arcade, arcade, false, false, 1, laps});
        game->race().name(1) = "Kiro";
        game->race().name(2) = "Vesna";
    }
    // Both cars over the line, blue first, and the frames that follow.
    void finish_blue_first() {
        const uint32_t t = game_test::g_now;
        // Both finishes are in place before a frame runs, with red 100 ms behind blue, so no time
        // limit comes into play.
        edit_race([t](RaceState& r) {
            r.blue.progress.finish_ticks = r.session.first_finish_ticks = t;
            r.session.winner = 2;
            r.red.progress.finish_ticks = t + 100;
        });
        testing::internal::CaptureStdout();
        // 93 frames, the last at t + 1488: red's finish at t + 100 is passed by the seventh, and
        // the many after it would show a second count.
        for (uint32_t f = t + 16; f < t + 1500; f += 16) frame_at(f);
        log = testing::internal::GetCapturedStdout();
    }
    std::string log;
};

TEST_F(RaceOutcomeTest, ANamedRaceIsCountedOnceAtGameOver) {
    begin(false, 3);
    finish_blue_first();
    ASSERT_TRUE(game->race().session().race_over);
    EXPECT_NE(log.find("head-to-head: Kiro 0 \u2013 1 Vesna\n"), std::string::npos);
    // The second search starts one character past the first hit, so it finds a line printed twice.
    EXPECT_EQ(log.find("head-to-head", log.find("head-to-head") + 1), std::string::npos);
    EXPECT_EQ(game->race().outcome().head_to_head_line, "Kiro 0 \u2013 1 Vesna");
    HeadToHead store;
    ASSERT_EQ(load_head_to_head(head_to_head_path(), store), StoreRead::read);
    // The names are asked for in the opposite order to the printed line, and first still belongs
    // to the name given first.
    EXPECT_EQ(wins_between(store, "Vesna", "Kiro").first, 1u);

    // the next race starts with a clean slate and adds to the same pair
    press(SDL_SCANCODE_BACKSPACE);
    frame_at(game_test::g_now + 16);
    EXPECT_TRUE(game->race().outcome().head_to_head_line.empty());
}

TEST_F(RaceOutcomeTest, ArcadeRacesAndUnnamedPlayersAreNotCounted) {
    begin(true, 3);
    finish_blue_first();
    ASSERT_TRUE(game->race().session().race_over);
    EXPECT_FALSE(std::filesystem::exists(head_to_head_path()));
    EXPECT_TRUE(game->race().outcome().head_to_head_line.empty());

    // begin() removes the file again, so this half does not lean on the arcade one; one missing
    // name is enough to leave the race uncounted.
    begin(false, 3);
    game->race().name(1).clear();
    finish_blue_first();
    ASSERT_TRUE(game->race().session().race_over);
    EXPECT_FALSE(std::filesystem::exists(head_to_head_path()));
}

TEST_F(RaceOutcomeTest, TheTimeLimitMarksTheLateCarOutOfTime) {
    begin(false, 3);
    const uint32_t t = game_test::g_now;
    edit_race([t](RaceState& r) {
        r.blue.progress.finish_ticks = r.session.first_finish_ticks = t;
        r.session.winner = 2;
    });
    testing::internal::CaptureStdout();
    // Red has no finish tick, so the race has to end by the limit, within 22 seconds of blue's
    // finish. Index 0 of out_of_time is red, 1 is blue.
    for (uint32_t f = t + 100; f < t + 22000; f += 100) frame_at(f);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(game->race().session().race_over);
    EXPECT_TRUE(game->race().outcome().out_of_time[0]);
    EXPECT_FALSE(game->race().outcome().out_of_time[1]);
}

}  // namespace
