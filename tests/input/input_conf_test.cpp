/*
 * Checks how a bindings file becomes one GamepadConfig for red and one for blue, and how a number
 * is taken out of a setting's text. The tests read either a fixture or a file they write first,
 * then compare the whole binding of both players. An index of -1 means that nothing is bound, and
 * the present flag tells whether the player's section was found. Problems are gathered in an
 * optional list apart from the bindings, so a line can be reported and still bind.
 */
#include "input/input_conf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_env.h"

namespace {

// Compares all six fields, so a setting that lands on the wrong control or the wrong player fails
// as surely as one that is lost. Failures point at the lines in here, not at the calling test; the
// values have to tell which call it was.
void expect_binding(const GamepadConfig& c, bool present, const std::string& device, int axis, int hat, int accel,
                    int brake) {
    EXPECT_EQ(c.present, present);
    EXPECT_EQ(c.device, device);
    EXPECT_EQ(c.axis, axis);
    EXPECT_EQ(c.hat, hat);
    EXPECT_EQ(c.accelerate_button, accel);
    EXPECT_EQ(c.brake_button, brake);
}

// Whatever stands before and after the first digits is ignored: "axis-1" gives 1 because the minus
// is no digit, and "a1b2" stops at the b. Text without digits and values above 2147483647 both
// give -1, the same as unbound. Overflow is judged by value, not by length, so twenty digits with
// leading zeros still read as 3.
TEST(ParseIndex, FirstRunOfDigits) {
    struct Case {
        const char* text;
        int32_t want;
    } cases[] = {
        {"axis2", 2},
        {"2", 2},
        {"button12", 12},
        {"hat0", 0},
        {"js1", 1},
        {"none", -1},
        {"", -1},
        {"axis-1", 1},
        {"a1b2", 1},
        {"007", 7},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"99999999999999999999", -1},
        {"js00000000000000000003", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_index(c.text), c.want) << c.text;
}

TEST(ReadInputConf, EdgeCasesOfTheFormat) {
    GamepadConfig red, blue;
    ASSERT_TRUE(read_input_conf(test_env::fixture("input/edge_cases.conf"), red, blue));
    // hat binding through a trailing comment and upper case; "none" unbinds
    expect_binding(red, true, "joystick 0", -1, 1, 12, -1);
    // The largest 32-bit index is kept as a button number; only values above it turn into -1.
    expect_binding(blue, true, "js0", 1, -1, 2147483647, -1);
}

TEST(ReadInputConf, RepeatedSectionStartsAfresh) {
    GamepadConfig red, blue;
    ASSERT_TRUE(read_input_conf(test_env::fixture("input/repeated_red.conf"), red, blue));
    // Red is left with a device and nothing else: a section header met again resets the player
    // instead of adding to the earlier settings.
    expect_binding(red, true, "js0", -1, -1, -1, -1);
    expect_binding(blue, true, "js0", -1, 0, -1, -1);
}

// Sharing a joystick is allowed. The reader keeps js0 for both players, and they differ only in
// what they steer and press with: red turns on axis 0, blue on hat 0.
TEST(ReadInputConf, BothPlayersOnOneDevice) {
    GamepadConfig red, blue;
    ASSERT_TRUE(read_input_conf(test_env::fixture("input/same_device.conf"), red, blue));
    expect_binding(red, true, "js0", 0, -1, 1, 2);
    expect_binding(blue, true, "js0", -1, 0, 0, 3);
}

TEST(ReadInputConf, LineEndingsAndLastLineWithoutBreak) {
    // A carriage return left on a value would make the device "js2\r" and fail the comparison. The
    // last line ends without a break and must still bind brake to button 1.
    ASSERT_TRUE(test_env::write_text("crlf.conf", "[blue]\r\ndevice = js2\r\nturn = hat3\r\nbrake = button1"));
    GamepadConfig red, blue;
    ASSERT_TRUE(read_input_conf("crlf.conf", red, blue));
    expect_binding(red, false, "", -1, -1, -1, -1);
    expect_binding(blue, true, "js2", -1, 3, -1, 1);
}

TEST(ReadInputConf, LaterAssignmentsWinAndTurnSwitchesKind) {
    // Axis and hat exclude each other, so each turn line resets the other kind: red goes from hat
    // 2 to axis 4 with hat back at -1, blue from axis 1 to hat 0. "Hat0" also shows that case does
    // not matter, and the plain "3" that a button needs no prefix.
    ASSERT_TRUE(test_env::write_text("later.conf",
                                     "[red]\nturn = hat2\nturn = axis4\naccelerate = 1\naccelerate = 3\n"
                                     "[blue]\nturn = axis1\nturn = Hat0\n"));
    GamepadConfig red, blue;
    ASSERT_TRUE(read_input_conf("later.conf", red, blue));
    expect_binding(red, true, "", 4, -1, 3, -1);
    expect_binding(blue, true, "", -1, 0, -1, -1);
}

TEST(ReadInputConf, OddLinesAreHarmless) {
    std::string text = "[red\n[]\n[ ]\n]\n[\n=\n= js1\n[red]\ndevice\n=js4\n";
    // The length must be given, because a plain literal would end at the zero byte and lose "junk"
    // and the line break. The 18 bytes are 12 up to "js3", the zero, "junk" and the break.
    text += std::string("device = js3\0junk\n", 18);
    // "[red] = 5" must not count as a new header, or red would start afresh and lose js3. The two
    // bytes before "[blue]" keep that line from opening a section, so blue stays absent.
    text += "[red] = 5\n" + std::string(100000, 'x') + "\n\xff\xfe[blue]\n";
    ASSERT_TRUE(test_env::write_text("odd.conf", text));
    GamepadConfig red, blue;
    ASSERT_TRUE(read_input_conf("odd.conf", red, blue));
    EXPECT_TRUE(red.present);
    EXPECT_EQ(red.device, std::string("js3\0junk", 8));
    EXPECT_EQ(parse_index(red.device), 3);
    EXPECT_FALSE(blue.present);
}

// Each line the game cannot read is named with its number and what was
// expected; the good lines around it still bind.
TEST(ReadInputConf, LinesThatDoNotReadAreReportedWithTheirNumbers) {
    ASSERT_TRUE(test_env::write_text("broken.conf",
                                     "stray words\n"            // 1
                                     "[red]\n"                  // 2
                                     "device = js0\n"           // 3
                                     "turn == axis0\n"          // 4
                                     "accelerate = button-3\n"  // 5
                                     "brake = button 2\n"       // 6
                                     "   ; a comment\n"         // 7
                                     "steer = axis1\n"          // 8
                                     "oops\n"                   // 9
                                     "[green]\n"                // 10
                                     "turn = axis5\n"           // 11
                                     "[blue\n"                  // 12
                                     "turn = hat0\n"            // 13
                                     "[blue]\n"                 // 14
                                     "device = pad\n"           // 15
                                     "turn = stick\n"           // 16
                                     "accelerate = none\n"      // 17
                                     "turn = HAT 1\n"));        // 18
    GamepadConfig red, blue;
    std::vector<ConfProblem> problems;
    ASSERT_TRUE(read_input_conf("broken.conf", red, blue, &problems));
    const std::vector<std::pair<int, std::string>> want = {
        {1, "expected [red] or [blue] before the first setting"},
        {4, "expected one '=' between \"turn\" and its value"},
        {5, "expected buttonN or none after \"accelerate =\", not \"button-3\""},
        {8, "unknown setting \"steer\": expected device, turn, accelerate or brake"},
        {9, "expected a setting such as \"turn = axis0\""},
        {10, "unknown section [green]: expected [red] or [blue]"},
        {12, "expected ']' to close the section name"},
        {15, "expected a joystick such as js0 after \"device =\", not \"pad\""},
        {16, "expected axisN, hatN or none after \"turn =\", not \"stick\""},
    };
    // This has to be an ASSERT, since the loop indexes problems by the length of want. The equal
    // count also proves that the other lines stay silent, among them "button 2" with its space and
    // the settings under [green] and the broken [blue, whose headers were already reported.
    ASSERT_EQ(problems.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(problems[i].line, want[i].first);
        EXPECT_EQ(problems[i].text, "input.conf line " + std::to_string(want[i].first) + ": " + want[i].second);
    }
    // What the rules make of the lines: "button-3" reads as 3, the doubled
    // '=' is forgiven; keys under [green] and under the broken [blue go to
    // nobody.
    expect_binding(red, true, "js0", 0, -1, 3, 2);
    expect_binding(blue, true, "pad", -1, 1, -1, -1);

    // A good file has nothing to say, and reading without a list still works.
    problems.clear();
    ASSERT_TRUE(read_input_conf(test_env::fixture("input/same_device.conf"), red, blue, &problems));
    EXPECT_TRUE(problems.empty());
}

TEST(ReadInputConf, UnreadableFileLeavesBindingsAlone) {
    // Values are planted in both players so that a failed read which cleared or half filled them
    // would show in the last two checks.
    GamepadConfig red, blue;
    red.device = "js5";
    red.present = true;
    blue.axis = 3;
    EXPECT_FALSE(read_input_conf("missing.conf", red, blue));
    // The folder, link and FIFO are made in the working directory, which has to be fresh: with a
    // leftover of the same name create_symlink throws and mkfifo returns -1.
    std::filesystem::create_directory("folder.conf");
    EXPECT_FALSE(read_input_conf("folder.conf", red, blue));
    // A device would read as no bindings (or, like /dev/zero, never end) and
    // a FIFO would block the start-up: neither is a bindings file.
    std::filesystem::create_symlink("/dev/null", "device.conf");
    ASSERT_FALSE(read_input_conf("device.conf", red, blue));
    ASSERT_EQ(mkfifo("fifo.conf", 0600), 0);
    EXPECT_FALSE(read_input_conf("fifo.conf", red, blue));
    expect_binding(red, true, "js5", -1, -1, -1, -1);
    expect_binding(blue, false, "", 3, -1, -1, -1);
}

// Empty is not the same as unreadable: the read succeeds, and both players come out as not
// present.
TEST(ReadInputConf, EmptyFileReadsAsNoBindings) {
    ASSERT_TRUE(test_env::write_text("empty.conf", ""));
    GamepadConfig red, blue;
    EXPECT_TRUE(read_input_conf("empty.conf", red, blue));
    EXPECT_FALSE(red.present);
    EXPECT_FALSE(blue.present);
}

}  // namespace
