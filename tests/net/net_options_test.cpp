// The network options' values, as the command line hands them over.
#include "net/net_options.h"

#include <gtest/gtest.h>

// Zero is the parser's answer for whatever it refuses, which works because 0 is not accepted as a
// port here.
TEST(NetOptions, PortsAreOneTo65535AndNothingElse) {
    EXPECT_EQ(parse_net_port("28460"), 28460);
    EXPECT_EQ(parse_net_port("1"), 1);
    EXPECT_EQ(parse_net_port("65535"), 65535);
    // Both edges are here, 0 and 65536, then signs, spaces and a stray letter that a lenient
    // number reader would skip or stop at.
    for (const char* bad : {"", "0", "65536", "-1", "+80", " 80", "80 ", "8o", "99999999999"})
        EXPECT_EQ(parse_net_port(bad), 0) << bad;
}

TEST(NetOptions, JoinAddressesTakeAnOptionalPort) {
    JoinAddress a;
    ASSERT_TRUE(parse_join_address("192.168.1.20", a));
    EXPECT_EQ(a.host, "192.168.1.20");
    EXPECT_EQ(a.port, kDefaultNetPort);
    ASSERT_TRUE(parse_join_address("race.example.org:3000", a));
    EXPECT_EQ(a.host, "race.example.org");
    EXPECT_EQ(a.port, 3000);
    // More than one colon is refused, so ::1 fails as surely as a:1:2 does.
    for (const char* bad : {"", ":3000", "host:", "host:0", "host:70000", "::1", "a:1:2", "two words"})
        EXPECT_FALSE(parse_join_address(bad, a)) << bad;
    EXPECT_EQ(a.host, "race.example.org");  // a bad value changes nothing
}

TEST(NetOptions, NetSimTakesOneToThreeNumbers) {
    NetSimSettings s;
    ASSERT_TRUE(parse_net_sim("50", s));
    EXPECT_EQ(s.delay_ms, 50u);
    EXPECT_EQ(s.jitter_ms, 0u);
    EXPECT_EQ(s.loss_percent, 0u);
    ASSERT_TRUE(parse_net_sim("50,10", s));
    EXPECT_EQ(s.jitter_ms, 10u);
    ASSERT_TRUE(parse_net_sim("50,10,2", s));
    EXPECT_EQ(s.delay_ms, 50u);
    EXPECT_EQ(s.jitter_ms, 10u);
    EXPECT_EQ(s.loss_percent, 2u);
    ASSERT_TRUE(parse_net_sim("0,0,100", s));
    EXPECT_EQ(s.loss_percent, 100u);
    EXPECT_TRUE(s.active());
    // s still holds a loss of 100 from the call above, so active() turns false only if a lone 0
    // also puts the numbers left out back to 0.
    ASSERT_TRUE(parse_net_sim("0", s));
    EXPECT_FALSE(s.active());
    for (const char* bad :
         {"", ",", "50,", ",10", "50,10,2,1", "5001", "50,5001", "50,10,101", "-5", "5.5", "50 ,1", "abc"})
        EXPECT_FALSE(parse_net_sim(bad, s)) << bad;
}
