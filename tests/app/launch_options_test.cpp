/*
 * Runs the command-line parser on argument lists and compares the options, the outcome and the
 * messages it leaves. parse and capture hand the code under test a stream in memory, so its output
 * can be compared as a string. The main rules are that a refused argument is reported and leaves
 * earlier options alone, that a later option overrides an earlier one, and that asking for help or
 * keys ends parsing. The last test compares the printed texts with fixture files.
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

Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "dustlap");
    Parsed p;
    char* buf = nullptr;
    size_t len = 0;
    FILE* err = open_memstream(&buf, &len);
    p.outcome = parse_launch_options(static_cast<int>(args.size()), args.data(), p.opt, err);
    // buf and len are only sure to be set once the stream is flushed or closed, so closing comes
    // before the copy; the buffer is then the caller's to free.
    std::fclose(err);
    p.err.assign(buf, len);
    std::free(buf);
    return p;
}

std::string capture(void (*print)(FILE*, const char*)) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    print(out, "dustlap");
    std::fclose(out);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

// A refused value leaves the laps at 0. A leading plus sign or space is accepted, but 5x is
// refused for what follows the number, and the twenty-digit value, too big for 64 bits, must not
// wrap into range.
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

TEST(LaunchOptions, BadRaceValueLeavesEarlierLapsAlone) {
    Parsed p = parse({"-race=5", "-race=0"});
    EXPECT_EQ(p.opt.start_laps, 5);
}

TEST(LaunchOptions, SlotDigitsAndUnrecognisedArguments) {
    EXPECT_EQ(parse({"7"}).opt.start_slot, 7);
    EXPECT_EQ(parse({"3", "5"}).opt.start_slot, 5);
    // 12 and 10 are refused whole, not read as slot 1, and -race without its equals sign is an
    // unknown word, not a bad lap count.
    for (const char* arg : {"0", "12", "10", "-race", "-bogus"}) {
        Parsed p = parse({arg});
        EXPECT_EQ(p.opt.start_slot, 0) << arg;
        EXPECT_EQ(p.err, std::string("ignoring unrecognised argument: ") + arg + "\n");
    }
}

TEST(LaunchOptions, OutputPathNeedsAFollowingArgument) {
    // With nothing after it, -o is reported like an unknown word. Otherwise it uses up the next
    // argument, so a.pdf and b.pdf cause no message below.
    Parsed last = parse({"-o"});
    EXPECT_EQ(last.err, "ignoring unrecognised argument: -o\n");
    EXPECT_TRUE(last.opt.report_path.empty());

    Parsed p = parse({"-o", "a.pdf", "-o", "b.pdf", "-highscores=Zir"});
    EXPECT_EQ(p.opt.report_path, "b.pdf");
    EXPECT_EQ(p.opt.highscores_name, "Zir");
    EXPECT_TRUE(p.err.empty());
}

TEST(LaunchOptions, FlagsAndEmptyHighscoresName) {
    // Some flags begin with another flag's name: -winner with -win, -ai2 with -ai. Taking the
    // longer one for the shorter would leave winner_test or ai2 unset.
    Parsed p = parse({"-fast", "-arcade", "-ai", "-ai2", "-menu", "-finish", "-winner", "-gamepad-test", "-help-screen",
                      "-test-ghost", "-win", "-keyboard-test", "-highscores="});
    EXPECT_EQ(p.outcome, ParseOutcome::run);
    const LaunchOptions& o = p.opt;
    EXPECT_TRUE(o.fast && o.arcade_flag && o.ai && o.ai2 && o.menu && o.finish && o.winner_test &&
                o.gamepad_test_flag && o.help_screen && o.test_ghost && o.windowed && o.keyboard_test);
    EXPECT_TRUE(o.highscores_name.empty());
}

// -edit alone opens a new track, -edit=FILE that file; the last one counts,
// and "-edit=" with nothing after it is not an option.
TEST(LaunchOptions, EditOpensTheEditorOnAFileOrANewTrack) {
    EXPECT_TRUE(parse({"-edit"}).opt.edit);
    EXPECT_TRUE(parse({"-edit"}).opt.edit_path.empty());
    Parsed p = parse({"-edit=a b.course"});
    EXPECT_TRUE(p.opt.edit);
    EXPECT_EQ(p.opt.edit_path, "a b.course");
    EXPECT_TRUE(parse({"-edit=x.course", "-edit"}).opt.edit_path.empty());
    p = parse({"-edit="});
    EXPECT_FALSE(p.opt.edit);
    EXPECT_NE(p.err.find("ignoring unrecognised argument: -edit="), std::string::npos) << p.err;
}

// Arguments are read left to right up to the help or keys option: the bogus word before -h is
// reported, the one after it is not, and the name after -keys is not stored.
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

TEST(LaunchOptions, NetworkOptionsHostJoinAndSimulateABadNetwork) {
    Parsed host = parse({"-host"});
    EXPECT_TRUE(host.opt.net_host);
    EXPECT_EQ(host.opt.net_port, kDefaultNetPort);
    EXPECT_TRUE(host.err.empty());
    EXPECT_EQ(parse({"-host=3000"}).opt.net_port, 3000);
    Parsed any = parse({"-host=0"});
    EXPECT_TRUE(any.opt.net_host);
    EXPECT_EQ(any.opt.net_port, 0);
    EXPECT_TRUE(any.err.empty());

    Parsed join = parse({"-join=192.168.1.20"});
    EXPECT_FALSE(join.opt.net_host);
    EXPECT_EQ(join.opt.net_join_host, "192.168.1.20");
    EXPECT_EQ(join.opt.net_port, kDefaultNetPort);
    Parsed join_port = parse({"-join=friend.example.org:3001"});
    EXPECT_EQ(join_port.opt.net_join_host, "friend.example.org");
    EXPECT_EQ(join_port.opt.net_port, 3001);

    // The later of -host and -join counts.
    Parsed later_join = parse({"-host=3000", "-join=a"});
    // -join=a names no port, so the 3000 given with -host is dropped for the default and the two
    // options do not mix.
    EXPECT_FALSE(later_join.opt.net_host);
    EXPECT_EQ(later_join.opt.net_port, kDefaultNetPort);
    Parsed later_host = parse({"-join=a:5", "-host"});
    EXPECT_TRUE(later_host.opt.net_host);
    EXPECT_TRUE(later_host.opt.net_join_host.empty());

    Parsed sim = parse({"-net-sim=50,10,2"});
    EXPECT_EQ(sim.opt.net_sim.delay_ms, 50u);
    EXPECT_EQ(sim.opt.net_sim.jitter_ms, 10u);
    EXPECT_EQ(sim.opt.net_sim.loss_percent, 2u);
    EXPECT_TRUE(sim.err.empty());

    // 00 is refused though 0 alone is accepted, 99999 is above 65535, :80 has no host, and 101
    // percent is over the limit. -join and -net-sim need a value, unlike -host, and -hosting is
    // not taken for -host.
    struct Case {
        const char* arg;
        const char* message;
    } bad[] = {
        {"-host=00", "ignoring -host= (need a port 1..65535, or 0 for any free one): -host=00\n"},
        {"-host=", "ignoring -host= (need a port 1..65535, or 0 for any free one): -host=\n"},
        {"-host=99999", "ignoring -host= (need a port 1..65535, or 0 for any free one): -host=99999\n"},
        {"-join=", "ignoring -join= (need HOST or HOST:PORT, port 1..65535): -join=\n"},
        {"-join=:80", "ignoring -join= (need HOST or HOST:PORT, port 1..65535): -join=:80\n"},
        {"-join=a:0", "ignoring -join= (need HOST or HOST:PORT, port 1..65535): -join=a:0\n"},
        {"-net-sim=50,10,2,1",
         "ignoring -net-sim= (need DELAY_MS[,JITTER_MS[,LOSS_PERCENT]], 0..5000 ms, 0..100 %): -net-sim=50,10,2,1\n"},
        {"-net-sim=50,10,101",
         "ignoring -net-sim= (need DELAY_MS[,JITTER_MS[,LOSS_PERCENT]], 0..5000 ms, 0..100 %): -net-sim=50,10,101\n"},
        {"-join", "ignoring unrecognised argument: -join\n"},
        {"-net-sim", "ignoring unrecognised argument: -net-sim\n"},
        {"-hosting", "ignoring unrecognised argument: -hosting\n"},
    };
    for (const Case& c : bad) {
        // The good options come first, so a refused one that reset anything would show: the host
        // keep, port 7 and loss 3 have to survive it.
        Parsed p = parse({"-join=keep:7", "-net-sim=1,2,3", c.arg});
        EXPECT_EQ(p.err, c.message) << c.arg;
        EXPECT_EQ(p.opt.net_join_host, "keep") << c.arg;
        EXPECT_EQ(p.opt.net_port, 7) << c.arg;
        EXPECT_EQ(p.opt.net_sim.loss_percent, 3u) << c.arg;
    }
}

TEST(LaunchOptions, DefaultReportPathReplacesUnsafeBytes) {
    EXPECT_EQ(default_report_path("Vuz Ozo"), "Vuz_Ozo_highscores.pdf");
    // Replacement is byte by byte: the run from the closing bracket to the second slash becomes
    // five underscores, while the hyphen stays. No slash is left that could lead into another
    // folder.
    EXPECT_EQ(default_report_path("a(b)/../c-d"), "a_b_____c-d_highscores.pdf");
    EXPECT_EQ(default_report_path(""), "__highscores.pdf");
    // One letter of two UTF-8 bytes gives two underscores; the third belongs to _highscores.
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
        // The match is exact, so a change to either text needs the same change in its fixture
        // file.
        EXPECT_EQ(capture(print), expected) << file;
    }
}
