// The head-to-head store: what it reads from damaged or hand-edited files,
// what it writes, and that a counted race never loses another pair's score.
#include "store/head_to_head.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/data_path.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

class HeadToHeadTest : public store_test::DataDirTest {};

const char kHeader[] = "# Dustlap head-to-head: name, wins, wins, name (tab-separated)\n";

TEST(HeadToHeadParse, DamagedLinesAreSkippedAndTheOthersKept) {
    struct Case {
        const char* what;
        std::string line;
    } damaged[] = {
        {"three fields", "Kiro\t4\tVesna"},
        {"five fields", "Kiro\t4\t2\tVesna\t1"},
        {"spaces for tabs", "Kiro 4 2 Vesna"},
        {"count with a sign", "Kiro\t+4\t2\tVesna"},
        {"count with a letter", "Kiro\t4x\t2\tVesna"},
        {"empty count", "Kiro\t\t2\tVesna"},
        {"count too long", "Kiro\t12345678901\t2\tVesna"},
        {"empty name", "\t4\t2\tVesna"},
        {"same name twice", "Kiro\t4\t2\tKiro"},
        {"control byte in a name", std::string("Ki\0ro\t4\t2\tVesna", 15)},
        {"binary junk", "\x01\xff\xfe\t\t\t\t\x7f"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        HeadToHead s = parse_head_to_head("Ada\t1\t2\tBo\n" + c.line + "\nCy\t3\t0\tDee\n");
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(wins_between(s, "Ada", "Bo").second, 2u);
        EXPECT_EQ(wins_between(s, "Cy", "Dee").first, 3u);
    }
}

TEST(HeadToHeadParse, HandEditsAreReadAsMeant) {
    // names the wrong way round, CRLF line ends, a byte-order mark, comments,
    // blank lines, no final newline, spaces inside names, a repeated pair
    HeadToHead s = parse_head_to_head(
        "\xEF\xBB\xBFVesna\t2\t4\tKiro\r\n\n# a note\nVuz Ozo\t1\t0\tZir Daz\nAda\t1\t1\tBo\nAda\t5\t6\tBo");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(wins_between(s, "Kiro", "Vesna").first, 4u);
    EXPECT_EQ(wins_between(s, "Kiro", "Vesna").second, 2u);
    EXPECT_EQ(wins_between(s, "Vuz Ozo", "Zir Daz").first, 1u);
    EXPECT_EQ(wins_between(s, "Bo", "Ada").first, 6u);  // the later line counts, asked either way
    EXPECT_TRUE(parse_head_to_head("").empty());
}

TEST(HeadToHeadStore, APairCountsInEitherOrderAndIsWrittenInNameOrder) {
    HeadToHead s;
    add_win(s, "Vesna", "Kiro");
    add_win(s, "Kiro", "Vesna");
    add_win(s, "Kiro", "Vesna");
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(format_head_to_head(s), std::string(kHeader) + "Kiro\t2\t1\tVesna\n");
    EXPECT_EQ(parse_head_to_head(format_head_to_head(s)), s);
}

TEST(HeadToHeadStore, NamesThatLookLikeACommentAreKept) {
    // '#' sorts before letters and digits, so these pairs are written with a
    // line that starts with it
    HeadToHead s;
    add_win(s, "#1", "Kiro");
    add_win(s, "#2", "#1");
    add_win(s, "# a note", "Vesna");
    EXPECT_EQ(parse_head_to_head(format_head_to_head(s)), s);
    EXPECT_TRUE(parse_head_to_head(std::string(kHeader) + "# an old\tnote\n#\n").empty());
}

TEST(HeadToHeadStore, OnlyTwoDifferentStorableNamesCount) {
    EXPECT_TRUE(counts_for_head_to_head("Kiro", "Vesna"));
    EXPECT_FALSE(counts_for_head_to_head("", "Vesna"));
    EXPECT_FALSE(counts_for_head_to_head("Kiro", ""));
    EXPECT_FALSE(counts_for_head_to_head("Kiro", "Kiro"));
    EXPECT_FALSE(counts_for_head_to_head("Ki\tro", "Vesna"));
}

TEST_F(HeadToHeadTest, ARaceIsAddedToADamagedFileWithoutLosingOtherPairs) {
    const std::string path = head_to_head_path();
    ASSERT_TRUE(test_env::write_text(path, "Ada\t1\t2\tBo\ngarbage line\nKiro\t3\t1\tVesna\nCy\t0\t"));
    PairWins score;
    ASSERT_TRUE(record_head_to_head(path, "Vesna", "Kiro", true, score));
    EXPECT_EQ(score.first, 2u);  // Vesna, as red, first
    EXPECT_EQ(score.second, 3u);
    EXPECT_EQ(test_env::read_text(path), std::string(kHeader) + "Ada\t1\t2\tBo\nKiro\t3\t2\tVesna\n");
    // a fresh folder: the file is created
    std::filesystem::remove(path);
    ASSERT_TRUE(record_head_to_head(path, "Kiro", "Vesna", false, score));
    EXPECT_EQ(test_env::read_text(path), std::string(kHeader) + "Kiro\t0\t1\tVesna\n");
}

TEST_F(HeadToHeadTest, AStoreThatCannotBeReadOrWrittenIsLeftAsItWas) {
    const std::string path = head_to_head_path();
    PairWins score;
    // unnamed or same-named races touch nothing
    EXPECT_FALSE(record_head_to_head(path, "", "Vesna", true, score));
    EXPECT_FALSE(std::filesystem::exists(path));

    // a folder in the file's place is not a store to overwrite
    std::filesystem::create_directory(path);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(record_head_to_head(path, "Kiro", "Vesna", true, score));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not read head_to_head.txt; this race is not counted\n");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove(path);

    // a failed write (no folder to write into) reports and leaves no temporary
    const std::string nowhere = data_path("no/such/folder/head_to_head.txt");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(record_head_to_head(nowhere, "Kiro", "Vesna", true, score));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not write head_to_head.txt\n");

    // the atomic replace: the old file stays whole when the new one cannot be written
    ASSERT_TRUE(test_env::write_text(path, "Kiro\t3\t1\tVesna\n"));
    std::filesystem::permissions(data_dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    testing::internal::CaptureStderr();
    bool counted = record_head_to_head(path, "Kiro", "Vesna", true, score);
    testing::internal::GetCapturedStderr();
    std::filesystem::permissions(data_dir(), std::filesystem::perms::owner_all);
    if (getuid() != 0) {  // root writes into a read-only folder all the same
        EXPECT_FALSE(counted);
        EXPECT_EQ(test_env::read_text(path), "Kiro\t3\t1\tVesna\n");
    }
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(data_dir())) entries.push_back(e.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>{"head_to_head.txt"});
}

}  // namespace
