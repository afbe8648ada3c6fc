// What the game cannot read at start-up is told on standard error and shown
// once on screen.
#include <gtest/gtest.h>

#include "game_test_support.h"
#include "render/problem_notice.h"

namespace {

// Feeds the game good and bad input.conf files and checks that complaints reach both standard
// error and the on-screen notice, then tests the notice's timing without a game. The file is
// written before start(), whose reading of it is what the capture around start() records.
class StartupNotice : public game_test::GameTest {};

TEST_F(StartupNotice, InputConfLinesThatDoNotReadAreShownOnceAtTheStart) {
    use_shipped_tracks();
    test_env::write_text("input.conf", "[red]\nturn == axis0\n[green]\n[blue]\nbrake = button-1\n");
    testing::internal::CaptureStderr();
    start(game_test::GameOptions{});
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = {
        "input.conf line 2: expected one '=' between \"turn\" and its value",
        "input.conf line 3: unknown section [green]: expected [red] or [blue]",
        "input.conf line 5: expected buttonN or none after \"brake =\", not \"button-1\""};
    // The whole output is compared, so an extra message fails the test as well.
    EXPECT_EQ(err, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
    EXPECT_EQ(game->overlays().problems().lines, lines);

    frame_at(2000);
    EXPECT_EQ(game->overlays().problems().shown_at, 2000u) << "shown from the first frame";
    // The fade is linear in whole numbers: time left times 255, divided by kProblemFadeMs, here
    // with 1 ms left.
    EXPECT_EQ(problem_notice_alpha(game->overlays().problems(), 2000 + kProblemNoticeMs - 1),
              0 + 1 * 255 / kProblemFadeMs);
    EXPECT_EQ(problem_notice_alpha(game->overlays().problems(), 2000 + kProblemNoticeMs), 0) << "and then gone";
}

TEST_F(StartupNotice, AGoodInputConfHasNothingToSay) {
    use_shipped_tracks();
    test_env::write_text("input.conf", "[red]\ndevice = js0 ; no pad attached\nturn = axis0\n");
    start(game_test::GameOptions{});
    EXPECT_TRUE(game->overlays().problems().lines.empty());
}

}  // namespace

// Of six lines three are shown and the last place goes to the summary, so the limit of lines
// counts the summary too.
TEST(ProblemNotice, LongListsAreSummedUpAndTheClockStartsWhenFirstShown) {
    std::vector<std::string> many;
    for (int i = 1; i <= 6; ++i) many.push_back("line " + std::to_string(i));
    const std::vector<std::string> shown = problem_notice_lines(many);
    ASSERT_EQ(shown.size(), kProblemNoticeLines);
    EXPECT_EQ(shown.back(), "and 3 more (the terminal lists them all)");
    ProblemNotice n;
    EXPECT_EQ(problem_notice_alpha(n, 500), 0) << "nothing raised";
    // The 2000 ms start to run at the first alpha call after this, at 10000, which also stamps
    // shown_at; the notice is therefore gone at 12000. Halfway through a 500 ms fade the result is
    // 250 * 255 / 500, cut to 127.
    raise_problem(n, {"x"}, 2000);
    EXPECT_EQ(problem_notice_alpha(n, 10000), 255);
    EXPECT_EQ(n.shown_at, 10000u);
    EXPECT_EQ(problem_notice_alpha(n, 11500 + kProblemFadeMs / 2), 127);
    EXPECT_EQ(problem_notice_alpha(n, 12000), 0);
}
