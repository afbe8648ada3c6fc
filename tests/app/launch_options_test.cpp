/*
 * Feeds made-up argument lists to the command-line parser and checks the options, the outcome and
 * the messages it writes. The helpers hand the code an in-memory FILE in place of a real stream,
 * so its text can be compared byte for byte. Each parse fills a new LaunchOptions, so nothing
 * carries over from one call to the next. The help and key texts are compared with fixture files,
 * which must change together with any wording.
 */
#include "app/launch_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Parsed {
    LaunchOptions opt;
    ParseOutcome outcome;
    std::string err;
};

// Takes the list by value so that the program name can go in front as argv[0]; callers give only
// the arguments after it.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "dustlap");
    Parsed p;
    char* buf = nullptr;
    size_t len = 0;
    FILE* err = open_memstream(&buf, &len);
    p.outcome = parse_launch_options(static_cast<int>(args.size()), args.data(), p.opt, err);
    // The buffer and its length are only sure to be up to date after a flush or close, so the
    // stream is closed before they are read. The buffer then belongs to the caller, who frees it
    // once it is copied.
    std::fclose(err);
    p.err.assign(buf, len);
    std::free(buf);
    return p;
}

std::string capture(void (*print)(FILE*, const char*)) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    // The program name ends up in the printed text, so the fixtures have to use this same name.
    print(out, "dustlap");
    std::fclose(out);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

// A leading plus or space is accepted, but anything after the number refuses it, so "5x" is not
// read as 5. A number too long for any integer type gets the same message as 0 or 100. A refused
// value leaves the laps at 0.
TEST(LaunchOptions, RaceLapsAcceptsOnlyOneToNinetyNine) {
    struct Case {
        const char* arg;
        int laps;
        bool message;
    } cases[] = {
        {"-race=0", 0, true},    {"-race=100", 0, true}, {"-race=5x", 0, true},
        {"-race=", 0, true},     {"-race=+7", 7, false}, {"-race= 7", 7, false},
        {"-race=99", 99, false}, {"-race=-3", 0, true},  {"-race=99999999999999999999", 0, true},
    };
    for (const Case& c : cases) {
        Parsed p = parse({c.arg});
        EXPECT_EQ(p.opt.start_laps, c.laps) << c.arg;
        std::string expected = c.message ? std::string("ignoring -race= (need 1..99 laps): ") + c.arg + "\n" : "";
        EXPECT_EQ(p.err, expected) << c.arg;
    }
}

// A refused value is skipped and not stored as 0, so the 5 from the first argument stands.
TEST(LaunchOptions, BadRaceValueLeavesEarlierLapsAlone) {
    Parsed p = parse({"-race=5", "-race=0"});
    EXPECT_EQ(p.opt.start_laps, 5);
}

TEST(LaunchOptions, SlotDigitsAndUnrecognisedArguments) {
    EXPECT_EQ(parse({"7"}).opt.start_slot, 7);
    EXPECT_EQ(parse({"3", "5"}).opt.start_slot, 5);
    // Only a single digit from 1 to 9 is a slot: "12" is refused whole and not read as slot 1.
    // "-race" without the equals sign is not the laps option.
    for (const char* arg : {"0", "12", "10", "-race", "-bogus"}) {
        Parsed p = parse({arg});
        EXPECT_EQ(p.opt.start_slot, 0) << arg;
        EXPECT_EQ(p.err, std::string("ignoring unrecognised argument: ") + arg + "\n");
    }
}

// As the last argument, -o has nothing to take and is reported like an unknown one. When it is
// repeated, the later path wins.
TEST(LaunchOptions, OutputPathNeedsAFollowingArgument) {
    Parsed last = parse({"-o"});
    EXPECT_EQ(last.err, "ignoring unrecognised argument: -o\n");
    EXPECT_TRUE(last.opt.report_path.empty());

    Parsed p = parse({"-o", "a.pdf", "-o", "b.pdf", "-highscores=Zir"});
    EXPECT_EQ(p.opt.report_path, "b.pdf");
    EXPECT_EQ(p.opt.highscores_name, "Zir");
    EXPECT_TRUE(p.err.empty());
}

TEST(LaunchOptions, FlagsAndEmptyHighscoresName) {
    Parsed p = parse({"-fast", "-arcade", "-ai", "-ai2", "-menu", "-finish", "-winner", "-gamepad-test", "-help-screen",
                      "-test-ghost", "-win", "-keyboard-test", "-highscores="});
    EXPECT_EQ(p.outcome, ParseOutcome::run);
    const LaunchOptions& o = p.opt;
    EXPECT_TRUE(o.fast && o.arcade_flag && o.ai && o.ai2 && o.menu && o.finish && o.winner_test &&
                o.gamepad_test_flag && o.help_screen && o.test_ghost && o.windowed && o.keyboard_test);
    EXPECT_TRUE(o.highscores_name.empty());
}

// Arguments before the help or keys option are still handled and reported, those after it are not
// looked at: the second bogus one leaves no message, and the name after -keys is not stored.
TEST(LaunchOptions, HelpAndKeysStopParsingWhereTheyStand) {
    Parsed bogus = parse({"-bogus", "-h", "-also-bogus"});
    EXPECT_EQ(bogus.outcome, ParseOutcome::show_help);
    EXPECT_EQ(bogus.err, "ignoring unrecognised argument: -bogus\n");

    Parsed keys = parse({"-keys", "-highscores=Zir"});
    EXPECT_EQ(keys.outcome, ParseOutcome::show_keys);
    EXPECT_TRUE(keys.opt.highscores_name.empty());

    EXPECT_EQ(parse({"-help"}).outcome, ParseOutcome::show_help);
    EXPECT_EQ(parse({"--help"}).outcome, ParseOutcome::show_help);
}

// Each unsafe byte becomes one underscore, so ")/../" turns into five and the name cannot lead
// into another folder. It goes by bytes, not characters: the two bytes of one accented letter give
// two underscores, and the suffix brings the third. An empty name gives a single underscore before
// the suffix.
TEST(LaunchOptions, DefaultReportPathReplacesUnsafeBytes) {
    EXPECT_EQ(default_report_path("Vuz Ozo"), "Vuz_Ozo_highscores.pdf");
    EXPECT_EQ(default_report_path("a(b)/../c-d"), "a_b_____c-d_highscores.pdf");
    EXPECT_EQ(default_report_path(""), "__highscores.pdf");
    EXPECT_EQ(default_report_path("\xC3\xA9"), "___highscores.pdf");
}

TEST(HelpTexts, MatchTheShippedTextsExactly) {
    for (auto [print, file] : {std::pair{&print_help, "help.txt"}, std::pair{&print_key_listing, "keys.txt"}}) {
        std::FILE* f = std::fopen((std::string(DUSTLAP_FIXTURE_DIR) + "/app/" + file).c_str(), "rb");
        ASSERT_NE(f, nullptr) << file;
        std::string expected;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) expected.append(buf, n);
        std::fclose(f);
        EXPECT_EQ(capture(print), expected) << file;
    }
}
