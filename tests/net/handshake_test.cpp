// Whether two computers may race: each judges the other's hello, and a
// refusal reads the same on both screens.
#include "net/handshake.h"

#include <gtest/gtest.h>

namespace {

// The rules keep their defaults here and in the joining hello, so the two agree until a test
// changes one of them.
Hello host_hello() {
    Hello h;
    h.role = NetRole::host;
    h.build_id = "dustlap-aaaa";
    h.name = "Rasmo";
    h.choice = {3, false, 18, "forest", 0x1111};
    return h;
}

// Only the host picks the race, so choice stays unset. The build id has to equal the host's, or
// the tests that expect agreement would be refused.
Hello joining_hello() {
    Hello h;
    h.role = NetRole::join;
    h.build_id = "dustlap-aaaa";
    h.name = "Tovan";
    return h;
}

// Two entries share the checksum 0x1111 under different names, which lets the tests tell a match
// by checksum from a preference by name. The tests expect positions 1 and 2, so the order matters.
const std::vector<TrackOffer> kTracks = {{"oval", 0x2222, "tracks/1_oval.trk"},
                                         {"forest-old", 0x1111, "tracks/2_forest-old.trk"},
                                         {"forest", 0x1111, "tracks/3_forest.trk"}};

}  // namespace

TEST(Handshake, TheSameBuildRulesAndTrackAgree) {
    // The first argument is the judging side's own hello, the second the one it received. The host
    // gets an empty list and must still agree.
    HelloVerdict host_side = check_hello(host_hello(), joining_hello(), {});
    EXPECT_TRUE(host_side.agreed);
    HelloVerdict joining_side = check_hello(joining_hello(), host_hello(), kTracks);
    EXPECT_TRUE(joining_side.agreed);
    EXPECT_EQ(joining_side.track_index, 2);  // same checksum, and the same name preferred

    Hello renamed = host_hello();
    renamed.choice.track_name = "woods";
    // No entry is called "woods", so the first one with checksum 0x1111 is taken, at index 1.
    EXPECT_EQ(check_hello(joining_hello(), renamed, kTracks).track_index, 1);  // the checksum decides
}

// Each case changes the joining hello alone, then lets both sides judge the same pair. Both must
// give the same words, so the text has to follow the roles and not who is judging. The expected
// "v1" and "v2" are written out, so raising kRulesVersion means changing them too.
TEST(Handshake, RefusalsNameTheHostAndTheJoiningSideAlike) {
    struct Case {
        const char* what;
        void (*change_joining)(Hello&);
        RefuseReason reason;
        const char* text;
    } cases[] = {
        {"build", [](Hello& h) { h.build_id = "dustlap-bbbb"; }, RefuseReason::build,
         "different builds of the game (host dustlap-aaaa, joining computer dustlap-bbbb)"},
        {"rules", [](Hello& h) { h.rules.id = kRulesArcade; }, RefuseReason::rules,
         "different race rules (host standard rules v1, joining computer arcade rules v1)"},
        {"rules version", [](Hello& h) { h.rules.version = kRulesVersion + 1; }, RefuseReason::rules,
         "different race rules (host standard rules v1, joining computer standard rules v2)"},
    };
    for (const Case& c : cases) {
        Hello joining = joining_hello();
        c.change_joining(joining);
        HelloVerdict on_host = check_hello(host_hello(), joining, {});
        HelloVerdict on_joining = check_hello(joining, host_hello(), kTracks);
        ASSERT_FALSE(on_host.agreed) << c.what;
        ASSERT_FALSE(on_joining.agreed) << c.what;
        EXPECT_EQ(on_host.refusal.reason, c.reason) << c.what;
        EXPECT_EQ(refusal_text(on_host.refusal), c.text) << c.what;
        EXPECT_EQ(refusal_text(on_joining.refusal), c.text) << c.what;
    }
}

TEST(Handshake, TheJoiningSideNeedsTheHostsTrackFile) {
    Hello host = host_hello();
    // The list does hold a track named "forest", but none with 0x3333: a name alone is no match.
    host.choice.track_checksum = 0x3333;
    HelloVerdict v = check_hello(joining_hello(), host, kTracks);
    ASSERT_FALSE(v.agreed);
    EXPECT_EQ(v.refusal.reason, RefuseReason::track);
    EXPECT_EQ(refusal_text(v.refusal),
              "different track files (the joining computer has no track file like the host's \"forest\")");
    EXPECT_TRUE(check_hello(host, joining_hello(), {}).agreed);  // the host does not look at tracks

    // The checksum is still one the joining side has, yet a host hello without a track name is
    // refused as malformed and not as a track mismatch. Two hosts facing each other are refused
    // for the same reason.
    Hello no_track = host_hello();
    no_track.choice.track_name.clear();
    EXPECT_EQ(check_hello(joining_hello(), no_track, kTracks).refusal.reason, RefuseReason::bad_hello);
    Hello two_hosts = host_hello();
    EXPECT_EQ(check_hello(host_hello(), two_hosts, {}).refusal.reason, RefuseReason::bad_hello);
}

TEST(Handshake, ALongQuotedNameStaysWithinOneRefusal) {
    Hello host = host_hello();
    host.choice.track_checksum = 0x3333;
    // The name ends in a two-byte letter, 62 bytes in all, so that a cut at a byte limit which
    // splits the letter would fail the clean text check.
    host.choice.track_name = std::string(60, 'x') + "\xC3\xA9";
    Hello joining = joining_hello();
    joining.build_id = std::string(64, 'b');
    host.build_id = std::string(64, 'a');
    HelloVerdict build = check_hello(joining, host, kTracks);
    EXPECT_LE(build.refusal.detail.size(), kMaxDetailBytes);
    // Equal ids take the build out of the way, so the second refusal is about the track and quotes
    // the long name.
    joining.build_id = host.build_id;
    HelloVerdict track = check_hello(joining, host, kTracks);
    EXPECT_LE(track.refusal.detail.size(), kMaxDetailBytes);
    EXPECT_TRUE(is_clean_text(track.refusal.detail));
}
