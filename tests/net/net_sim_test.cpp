// The bad network made on purpose: repeatable from its seed, losing only what
// may be lost, and keeping the reliable channel's order.
#include "net/net_sim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HeldPacket numbered(uint8_t n, bool reliable) {
    HeldPacket p;
    p.reliable = reliable;
    p.channel = reliable ? 0 : 1;
    p.bytes = {n};
    return p;
}

// Sends n packets one per 10 ms and collects what comes out, in order.
std::vector<uint8_t> play(const NetSimSettings& s, uint64_t seed, bool reliable, int n) {
    OutgoingSim sim;
    start_net_sim(sim, s, seed);
    std::vector<uint8_t> out;
    for (uint32_t t = 0; t < static_cast<uint32_t>(n) * 10 + 1000; ++t) {
        if (t % 10 == 0 && t / 10 < static_cast<uint32_t>(n))
            hold_packet(sim, numbered(static_cast<uint8_t>(t / 10), reliable), t);
        for (const HeldPacket& p : release_due(sim, t)) out.push_back(p.bytes[0]);
    }
    return out;
}

}  // namespace

TEST(NetSim, TheSameSeedGivesTheSameNetwork) {
    NetSimSettings s{40, 30, 20};
    EXPECT_EQ(play(s, 7, false, 200), play(s, 7, false, 200));
    EXPECT_NE(play(s, 7, false, 200), play(s, 8, false, 200));
}

TEST(NetSim, LosesAndReordersUnreliablePacketsOnly) {
    NetSimSettings s{40, 30, 20};
    std::vector<uint8_t> unreliable = play(s, 3, false, 200);
    EXPECT_LT(unreliable.size(), 190u);  // about a fifth lost
    EXPECT_GT(unreliable.size(), 130u);
    bool overtaken = false;
    for (size_t i = 1; i < unreliable.size(); ++i) overtaken |= unreliable[i] < unreliable[i - 1];
    EXPECT_TRUE(overtaken);

    std::vector<uint8_t> reliable = play(s, 3, true, 200);
    ASSERT_EQ(reliable.size(), 200u);
    for (size_t i = 0; i < reliable.size(); ++i) EXPECT_EQ(reliable[i], static_cast<uint8_t>(i));
}

TEST(NetSim, HoldsEachPacketForItsDelay) {
    OutgoingSim sim;
    start_net_sim(sim, {50, 0, 0}, 1);
    hold_packet(sim, numbered(1, false), 1000);
    EXPECT_TRUE(release_due(sim, 1049).empty());
    ASSERT_EQ(release_due(sim, 1050).size(), 1u);

    // Jitter never makes a delay negative, and everything is sent on closing.
    start_net_sim(sim, {5, 50, 0}, 2);
    for (uint8_t i = 0; i < 50; ++i) hold_packet(sim, numbered(i, false), 2000);
    EXPECT_TRUE(release_due(sim, 1999).empty());
    size_t early = release_due(sim, 2000).size();
    EXPECT_GT(early, 0u);
    EXPECT_EQ(early + release_all(sim).size(), 50u);
    EXPECT_TRUE(sim.held.empty());

    start_net_sim(sim, {0, 0, 100}, 3);
    EXPECT_FALSE(hold_packet(sim, numbered(1, false), 0));
    EXPECT_TRUE(hold_packet(sim, numbered(2, true), 0));
    EXPECT_EQ(sim.dropped, 1u);
}
