// The menu's credits, the AUTHORS file and the AppStream data say the same.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "frontend/menu_visuals.h"
#include "test_env.h"

TEST(Credits, TheMenuAuthorsAndAppStreamAgree) {
    const std::string authors = test_env::read_text(std::string(DUSTLAP_SOURCE_DIR) + "/AUTHORS");
    const std::string metainfo =
        test_env::read_text(std::string(DUSTLAP_SOURCE_DIR) + "/dist/org.dustlap.dustlap.metainfo.xml");
    const std::string credits = kMenuCredits;
    ASSERT_FALSE(authors.empty());

    // The newlines on both sides make this match a whole line, so extra words on it fail; AUTHORS
    // has a colon where the credits have a dash.
    EXPECT_NE(authors.find("\nCode, art, music and tracks: the Dustlap contributors\n"), std::string::npos);
    EXPECT_NE(credits.find("Code, art, music and tracks - the Dustlap contributors"), std::string::npos);
    EXPECT_NE(metainfo.find("<developer_name>The Dustlap contributors</developer_name>"), std::string::npos);

    // Every font family AUTHORS credits is named on the credits line too.
    std::istringstream lines(authors);
    std::string line;
    int fonts = 0;
    // The captured name holds only letters and spaces, so it ends at the first " - ": "    Some
    // Font - by them (SIL OFL 1.1)" gives "Some Font".
    const std::regex font_line("^    ([A-Z][A-Za-z ]+) - .*\\(SIL OFL 1\\.1\\)$");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, font_line)) continue;
        ++fonts;
        EXPECT_NE(credits.find(m[1].str()), std::string::npos) << m[1];
    }
    // Without the exact count, a reformatted AUTHORS that matches no line would skip every check
    // above and still pass.
    EXPECT_EQ(fonts, 6);
    // These are case-sensitive substring searches, so a longer word containing one fails too.
    for (const char* made_up : {"Programming", "Prompting", "Lindqvist", "Fenn"})
        EXPECT_EQ(credits.find(made_up), std::string::npos) << made_up;
}
