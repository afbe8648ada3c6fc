// The names file: what a visit reads back and what it writes.
#include "frontend/menu_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "test_env.h"

namespace {

// A name that is missing or blank, on either line, leaves both defaults in place: a half-filled
// file is not used for the other half. A missing final newline and CR line ends are accepted.
TEST(NamesFile, ReadingRules) {
    struct Case {
        const char* text;  // nullptr: no file
        const char* red;
        const char* blue;
    } cases[] = {
        {nullptr, "Tovan", "Rasmo"},       {"Vuz\nKiri\n", "Vuz", "Kiri"},
        {"Vuz\nKiri", "Vuz", "Kiri"},      {"  \tVuz Ro \t\r\n\tKiri  \n", "Vuz Ro", "Kiri"},
        {"Vuz\n\n", "Tovan", "Rasmo"},     {"Vuz\n", "Tovan", "Rasmo"},
        {" \t\nKiri\n", "Tovan", "Rasmo"}, {"", "Tovan", "Rasmo"},
    };
    const std::string path = test_env::work_dir() + "/names.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // The cases share one path, so the file is removed first. Otherwise the case without a
        // file could read what an earlier run left.
        std::remove(path.c_str());
        if (c.text) {
            ASSERT_TRUE(test_env::write_text(path, c.text));
        }
        // The caller supplies the defaults, and the read replaces them when the file gives two
        // names.
        std::string red = kDefaultRedName, blue = kDefaultBlueName;
        read_names_file(path, red, blue);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(blue, c.blue);
    }
}

// A line longer than the 255 bytes a name keeps is cut there, never inside a
// character, and the other line is still the other name.
TEST(NamesFile, ALongLineIsCutAtACharacterAndKeepsTheOtherName) {
    const std::string e = "\xC3\xA9";  // two bytes
    const std::string a254(254, 'a'), a255(255, 'a');
    // The limit counts bytes. 254 letters and a two-byte é make 256, so the é is dropped whole,
    // while 253 and é make exactly 255 and fit. Where the cut falls among spaces, they are trimmed
    // again, which leaves the 200 letters.
    struct Case {
        std::string text, red, blue;
    } cases[] = {
        {a255 + "bcd\nKiri\n", a255, "Kiri"},
        {std::string(255, 'a') + "\nKiri\n", a255, "Kiri"},
        {a254 + e + "x\nKiri\n", a254, "Kiri"},  // the cut would split the é
        {std::string(253, 'a') + e + "x\nKiri\n", std::string(253, 'a') + e, "Kiri"},
        {"Vuz\n" + std::string(5000, 'b') + "\n", "Vuz", std::string(255, 'b')},
        {"Vuz\n" + std::string(300, ' ') + "Kiri\n", "Vuz", "Kiri"},  // trimmed before the cut
        {std::string(200, 'a') + std::string(100, ' ') + "z\nKiri", std::string(200, 'a'), "Kiri"},
        {std::string(100000, 'r') + "\n", "Tovan", "Rasmo"},  // one line only
    };
    const std::string path = test_env::work_dir() + "/long_names.txt";
    for (const Case& c : cases) {
        // Keeps a failure message short, since one case is 100000 bytes long.
        SCOPED_TRACE(c.text.substr(0, 40));
        ASSERT_TRUE(test_env::write_text(path, c.text));
        std::string red = kDefaultRedName, blue = kDefaultBlueName;
        read_names_file(path, red, blue);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(blue, c.blue);
    }
}

TEST(NamesFile, TrimIsTheReadRule) {
    EXPECT_EQ(trim_name("Vuz "), "Vuz");
    EXPECT_EQ(trim_name("\t Vuz\r\n"), "Vuz");
    // The result is empty for a name of blanks, which is the case the reading rules treat as no
    // name.
    EXPECT_EQ(trim_name("  "), "");
    EXPECT_EQ(trim_name("a b"), "a b");
}

TEST(NamesFile, WritesTwoLinesAndAFifoIsNeverOpened) {
    const std::string path = test_env::work_dir() + "/names_out.txt";
    ASSERT_TRUE(write_names_file(path, "Vuz", "Kiri \xC3\xA9"));
    EXPECT_EQ(test_env::read_text(path), "Vuz\nKiri \xC3\xA9\n");
    // Missing folders are not created: the write reports failure, and the file written before is
    // unchanged.
    EXPECT_FALSE(write_names_file(test_env::work_dir() + "/no/such/dir/names.txt", "a", "b"));
    EXPECT_EQ(test_env::read_text(path), "Vuz\nKiri \xC3\xA9\n");

    const std::string fifo = test_env::work_dir() + "/names_fifo.txt";
    // Opening a FIFO for reading normally blocks until something writes to it, so a reader that
    // opened this one could hang the menu. The read has to turn it down beforehand and leave the
    // names alone.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string red = "r", blue = "b";
    EXPECT_FALSE(read_names_file(fifo, red, blue));
    EXPECT_EQ(red, "r");
}

TEST(NamesFile, LivesInThePerUserDataFolder) {
    const std::string p = names_file_path();
    // Just the end of the path is checked, because the folder in front of it depends on the user
    // and the platform.
    EXPECT_NE(p.find("Dustlap/last_player_names.txt"), std::string::npos) << p;
}

}  // namespace
