// The address last joined at: what the join field is offered again, and what
// in the file is left alone.
#include "app/join_address_file.h"

#include <gtest/gtest.h>

#include <string>

#include "test_env.h"

namespace {

TEST(JoinAddressFile, OffersAnAddressTheJoinFieldCouldHoldAndLeavesTheRest) {
    const std::string path = test_env::work_dir() + "/last_join_address.txt";
    std::string why;
    EXPECT_EQ(read_join_address(path, why), "");  // no file yet
    EXPECT_EQ(why, "");

    ASSERT_TRUE(write_join_address(path, "rally.example.org:28461"));
    EXPECT_EQ(test_env::read_text(path), "rally.example.org:28461\n");
    EXPECT_EQ(read_join_address(path, why), "rally.example.org:28461");
    EXPECT_EQ(why, "");

    struct Case {
        std::string text;
        const char* address;  // nullptr: refused, with a line saying so
    } cases[] = {
        {"  192.168.1.20 \r\nsomething else\n", "192.168.1.20"},
        {std::string(), ""},
        {"\n", ""},
        {"host:0\n", nullptr},
        {"a:b:c\n", nullptr},
        {"two words\n", nullptr},
        {"bad\x01host\n", nullptr},
        {"\xC3\x28\n", nullptr},                                 // not UTF-8
        {"a-very-long-host-name.example.org:28460\n", nullptr},  // longer than the field
        {std::string(5000, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test_env::write_text(path, c.text));
        const std::string got = read_join_address(path, why);
        if (c.address) {
            EXPECT_EQ(got, c.address) << c.text;
            EXPECT_EQ(why, "") << c.text;
        } else {
            EXPECT_EQ(got, "") << c.text;
            EXPECT_EQ(why, "last_join_address.txt: not an address (HOST or HOST:PORT); the join field starts empty")
                << c.text;
        }
    }
}

}  // namespace
