// The packet codec and the gate behind it: every message survives the trip
// through its bytes, and every way a packet can be wrong is refused with its
// own reason.
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/net_hash.h"
#include "net/packet_gate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are laid out by hand, low byte first, instead of with the codec's own writer, so a
// wrong layout there cannot hide itself.
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// 0x12345678 goes out as 78 56 34 12.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The length is a single byte, so strings here must stay under 256 bytes; the longest one used is
// 65.
void put_str(Bytes& b, const std::string& s) {
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A packet built by hand: a correct header around any payload.
Bytes packet(uint8_t type, const Bytes& payload, uint32_t sequence = 1, uint32_t session = 7) {
    // Sixteen bytes in all: four of marker, version at 4, type at 5, payload length at 6, session
    // at 8 and sequence at 12. Tests that overwrite single bytes rely on these positions. The
    // length is worked out from the payload, so it is right unless a test spoils it afterwards.
    Bytes b = {'D', 'L', 'A', 'P', kProtocolVersion, type};
    put16(b, static_cast<uint16_t>(payload.size()));
    put32(b, session);
    put32(b, sequence);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The defaults make a hello that decodes, so a test can change one field and know that field
// caused the refusal.
struct HelloFields {
    uint8_t role = 1, rules_id = kRulesStandard;
    uint16_t rules_version = kRulesVersion;
    std::string build = "dustlap-test", name = "Rasmo";
    uint8_t laps = 3, flags = 0;
    uint16_t scale = 18;
    uint64_t checksum = 0x1234;
    std::string track = "forest";
};

Bytes hello_payload(const HelloFields& f) {
    Bytes b = {f.role, f.rules_id};
    put16(b, f.rules_version);
    put_str(b, f.build);
    put_str(b, f.name);
    b.push_back(f.laps);
    b.push_back(f.flags);
    put16(b, f.scale);
    put64(b, f.checksum);
    put_str(b, f.track);
    return b;
}

Bytes inputs_payload(uint32_t first, uint32_t ack, const Bytes& controls) {
    Bytes b;
    put32(b, first);
    put32(b, ack);
    // The count sits 8 bytes into the payload, which is byte 24 of the packet; one test overwrites
    // it there.
    b.push_back(static_cast<uint8_t>(controls.size()));
    b.insert(b.end(), controls.begin(), controls.end());
    return b;
}

// The size and the hash are passed in rather than worked out from the blob, so a test can make
// either one lie.
Bytes host_state_payload(const Bytes& blob, uint64_t hash, uint32_t size) {
    Bytes b;
    put32(b, 500);
    put64(b, hash);
    put32(b, size);
    b.insert(b.end(), blob.begin(), blob.end());
    return b;
}

PacketFault decode(const Bytes& b) {
    Message m;
    return decode_message(b.data(), b.size(), m);
}

// Fills in the fields of every message type, whatever type is asked for; the encoder has to pick
// out those that belong to it.
Message sample(MessageType type) {
    Message m;
    m.type = type;
    m.session = 0xdeadbeef;
    m.sequence = 42;
    m.hello.role = NetRole::host;
    m.hello.rules = {kRulesArcade, 3};
    m.hello.build_id = "dustlap-0123456789abcdef";
    // The last letter takes two bytes in UTF-8, so a name outside plain ASCII makes the trip too.
    m.hello.name = "Zo\xC3\xAB";
    m.hello.choice = {5, true, 18, "harbour", 0xfeedfacecafebeefull};
    m.refusal = {RefuseReason::track, "no track like \"harbour\""};
    m.inputs.first_step = 1000;
    m.inputs.ack = 990;
    for (int i = 0; i < 20; ++i) {
        Controls c;
        // The four controls repeat every 2, 3, 5 and 7 entries, so they come in many mixtures and
        // two swapped bits would be noticed.
        c.accelerate = static_cast<uint8_t>(i % 2);
        c.handbrake = i % 3 == 0;
        c.left = i % 5 == 0;
        c.right = i % 7 == 0;
        m.inputs.controls.push_back(c);
    }
    m.state_hash = {4200, 0x0123456789abcdefull};
    m.host_state.step = 4200;
    for (int i = 0; i < 3000; ++i) m.host_state.blob.push_back(static_cast<uint8_t>(i * 7));
    m.goodbye = GoodbyeReason::left_race;
    return m;
}

}  // namespace

TEST(Protocol, EveryMessageSurvivesItsBytes) {
    // Types are numbered from 1 without gaps up to the count, so a newly added one is tried here
    // as well, though its fields need a case in the switch below.
    for (int t = 1; t <= kMessageTypeCount; ++t) {
        const auto type = static_cast<MessageType>(t);
        const Message m = sample(type);
        const Bytes bytes = encode_message(m);
        ASSERT_FALSE(bytes.empty()) << message_type_name(type);
        Message back;
        ASSERT_EQ(decode_message(bytes.data(), bytes.size(), back), PacketFault::none) << message_type_name(type);
        EXPECT_EQ(back.type, type);
        EXPECT_EQ(back.session, m.session);
        EXPECT_EQ(back.sequence, m.sequence);
        // Encoding the decoded message again must give the same bytes, which covers fields the
        // switch does not look at.
        EXPECT_EQ(encode_message(back), bytes) << message_type_name(type);
        switch (type) {
            case MessageType::hello:
                EXPECT_EQ(back.hello.role, NetRole::host);
                EXPECT_EQ(back.hello.rules, m.hello.rules);
                EXPECT_EQ(back.hello.build_id, m.hello.build_id);
                EXPECT_EQ(back.hello.name, m.hello.name);
                EXPECT_EQ(back.hello.choice.laps, 5);
                EXPECT_TRUE(back.hello.choice.flying_start);
                EXPECT_EQ(back.hello.choice.world_scale, 18);
                EXPECT_EQ(back.hello.choice.track_name, "harbour");
                EXPECT_EQ(back.hello.choice.track_checksum, m.hello.choice.track_checksum);
                break;
            case MessageType::refuse:
                EXPECT_EQ(back.refusal.reason, RefuseReason::track);
                EXPECT_EQ(back.refusal.detail, m.refusal.detail);
                break;
            case MessageType::inputs:
                EXPECT_EQ(back.inputs.first_step, 1000u);
                EXPECT_EQ(back.inputs.ack, 990u);
                ASSERT_EQ(back.inputs.controls.size(), m.inputs.controls.size());
                for (size_t i = 0; i < m.inputs.controls.size(); ++i)
                    EXPECT_TRUE(same_controls(back.inputs.controls[i], m.inputs.controls[i])) << i;
                break;
            case MessageType::state_hash:
                EXPECT_EQ(back.state_hash.step, 4200u);
                EXPECT_EQ(back.state_hash.hash, m.state_hash.hash);
                break;
            case MessageType::host_state:
                EXPECT_EQ(back.host_state.step, 4200u);
                EXPECT_EQ(back.host_state.blob, m.host_state.blob);
                break;
            case MessageType::goodbye:
                EXPECT_EQ(back.goodbye, GoodbyeReason::left_race);
                break;
            case MessageType::accept:
            case MessageType::keepalive:
                // These two carry no payload, so the header is the whole packet.
                EXPECT_EQ(bytes.size(), kHeaderBytes);
                break;
        }
    }
}

TEST(Protocol, TheLargestMessagesStillEncode) {
    Message m = sample(MessageType::inputs);
    // The limit itself must fit and one more must not; the encoder shows its refusal by returning
    // nothing.
    m.inputs.controls.assign(kMaxInputRun, Controls{});
    EXPECT_FALSE(encode_message(m).empty());
    m.inputs.controls.push_back(Controls{});
    EXPECT_TRUE(encode_message(m).empty());

    Message s = sample(MessageType::host_state);
    s.host_state.blob.assign(kMaxStateBlobBytes, 0xab);
    const Bytes big = encode_message(s);
    // The largest blob fills the largest packet exactly: 16 bytes of header, then 16 of step, hash
    // and size, then the blob. If either limit is changed, the other has to follow.
    ASSERT_EQ(big.size(), kMaxPacketBytes);
    EXPECT_EQ(decode(big), PacketFault::none);
    s.host_state.blob.push_back(0);
    EXPECT_TRUE(encode_message(s).empty());
}

TEST(Protocol, WhatTheDecoderWouldRefuseIsNeverEncoded) {
    Message m = sample(MessageType::hello);
    m.hello.name = "line\nbreak";
    EXPECT_TRUE(encode_message(m).empty());
    m = sample(MessageType::hello);
    m.hello.build_id = "has space";
    EXPECT_TRUE(encode_message(m).empty());
    m = sample(MessageType::hello);
    m.hello.name = std::string(kMaxNameBytes + 1, 'a');
    EXPECT_TRUE(encode_message(m).empty());
    m = sample(MessageType::inputs);
    // This is 16 steps short of 2^32 and the sample holds 20 inputs, so the run would go past the
    // last step number that 32 bits can hold.
    m.inputs.first_step = 0xfffffff0u;
    EXPECT_TRUE(encode_message(m).empty());
    m = sample(MessageType::keepalive);
    // Sequence numbers start at 1, and the decoder turns 0 away as well.
    m.sequence = 0;
    EXPECT_TRUE(encode_message(m).empty());
}

TEST(Protocol, BadPacketsAreRefusedWithTheirReason) {
    // The unspoiled packets must decode first, or the refusals below would prove nothing about the
    // one thing each changes.
    const Bytes good_hello = packet(1, hello_payload({}));
    ASSERT_EQ(decode(good_hello), PacketFault::none);
    const Bytes good_inputs = packet(4, inputs_payload(10, 3, {1, 2, 15}));
    ASSERT_EQ(decode(good_inputs), PacketFault::none);

    // Takes the packet by value, so the good one stays whole for the next entry.
    auto with = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    auto hello = [](auto change) {
        HelloFields f;
        change(f);
        return packet(1, hello_payload(f));
    };
    // One byte short and one byte too many: the header still states the true payload length, and
    // the two give different faults, truncated and length.
    Bytes cut = good_inputs;
    cut.pop_back();
    Bytes trailing = good_inputs;
    trailing.push_back(0);
    // The header states an empty payload, so the length is wrong too; expecting oversized settles
    // that the overall size is looked at first.
    Bytes huge = packet(7, {});
    huge.resize(kMaxPacketBytes + 1);
    const Bytes blob = {1, 2, 3, 4, 5};
    // The true hash, so that only the entry that flips a bit of it fails on the hash.
    const uint64_t blob_hash = hash_of(blob.data(), blob.size());

    // Each fault names the check expected to object. Among the names, C0 AF is a slash written in
    // more bytes than allowed, E2 82 is a three-byte character missing its last byte, and C2 85 is
    // a control character in valid UTF-8. Inputs from 0xfffffffe with three entries pass 2^32. A
    // state hash has 12 bytes, four of step and eight of hash, so 11 and 13 miss by one on either
    // side.
    struct Case {
        const char* what;
        Bytes bytes;
        PacketFault fault;
    } cases[] = {
        {"nothing", {}, PacketFault::truncated},
        {"three bytes", {'D', 'L', 'A'}, PacketFault::truncated},
        {"half a header", Bytes(good_hello.begin(), good_hello.begin() + 10), PacketFault::truncated},
        {"another program's bytes", Bytes(40, 'x'), PacketFault::foreign},
        {"another version", with(good_hello, 4, kProtocolVersion + 1), PacketFault::version},
        {"type 0", with(good_hello, 5, 0), PacketFault::type},
        {"type 9", with(good_hello, 5, 9), PacketFault::type},
        {"a byte short of its length", cut, PacketFault::truncated},
        {"a byte past its length", trailing, PacketFault::length},
        {"sequence 0", packet(5, {}, 0), PacketFault::malformed},
        {"bigger than any packet", huge, PacketFault::oversized},
        {"keepalive with a payload", packet(5, {0}), PacketFault::length},
        {"hello too short", packet(1, {1, 1, 1}), PacketFault::truncated},
        {"hello role 3", hello([](HelloFields& f) { f.role = 3; }), PacketFault::malformed},
        {"hello rules 9", hello([](HelloFields& f) { f.rules_id = 9; }), PacketFault::malformed},
        {"hello build id with a space", hello([](HelloFields& f) { f.build = "a b"; }), PacketFault::malformed},
        {"hello build id too long", hello([](HelloFields& f) { f.build = std::string(65, 'b'); }),
         PacketFault::oversized},
        {"hello name with a newline", hello([](HelloFields& f) { f.name = "a\nb"; }), PacketFault::malformed},
        {"hello name not UTF-8", hello([](HelloFields& f) { f.name = "\xff"; }), PacketFault::malformed},
        {"hello name overlong UTF-8", hello([](HelloFields& f) { f.name = "\xC0\xAF"; }), PacketFault::malformed},
        {"hello name cut UTF-8", hello([](HelloFields& f) { f.name = "ab\xE2\x82"; }), PacketFault::malformed},
        {"hello name C1 control", hello([](HelloFields& f) { f.name = "\xC2\x85"; }), PacketFault::malformed},
        {"hello track with DEL", hello([](HelloFields& f) { f.track = "a\x7f"; }), PacketFault::malformed},
        {"hello 100 laps", hello([](HelloFields& f) { f.laps = 100; }), PacketFault::malformed},
        {"hello unknown flag", hello([](HelloFields& f) { f.flags = 2; }), PacketFault::malformed},
        {"hello world scale 5000", hello([](HelloFields& f) { f.scale = 5000; }), PacketFault::malformed},
        {"refuse reason 99", packet(3, {99, 0}), PacketFault::malformed},
        {"refuse detail past the packet", packet(3, {1, 20, 'a'}), PacketFault::truncated},
        {"inputs too short", packet(4, {1, 2, 3}), PacketFault::truncated},
        {"inputs with an unknown bit", packet(4, inputs_payload(10, 3, {1, 0x10})), PacketFault::malformed},
        {"inputs count past the packet", with(good_inputs, 16 + 8, 4), PacketFault::truncated},
        {"inputs run of 129", packet(4, inputs_payload(10, 3, Bytes(129, 0))), PacketFault::oversized},
        {"inputs past step 2^32", packet(4, inputs_payload(0xfffffffeu, 0, {0, 0, 0})), PacketFault::malformed},
        {"state hash too short", packet(6, Bytes(11, 0)), PacketFault::truncated},
        {"state hash too long", packet(6, Bytes(13, 0)), PacketFault::length},
        {"host state with the wrong hash", packet(7, host_state_payload(blob, blob_hash ^ 1, 5)),
         PacketFault::malformed},
        {"host state shorter than its size", packet(7, host_state_payload(blob, blob_hash, 6)), PacketFault::truncated},
        {"host state longer than its size", packet(7, host_state_payload(blob, blob_hash, 4)), PacketFault::length},
        {"host state over the blob limit", packet(7, host_state_payload({}, 0, kMaxStateBlobBytes + 1)),
         PacketFault::oversized},
        {"goodbye reason 0", packet(8, {0}), PacketFault::malformed},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.fault) << c.what;
    // The same builder with the true hash and size is accepted, so the refusals above come from
    // what was altered and not from the builder.
    EXPECT_EQ(decode(packet(7, host_state_payload(blob, blob_hash, 5))), PacketFault::none);
}

TEST(Protocol, ControlsTravelAsFourBits) {
    // Sixteen values are every mixture of four buttons, so this leaves none untried.
    for (int bits = 0; bits < 16; ++bits) {
        Controls c;
        ASSERT_TRUE(unpack_controls(static_cast<uint8_t>(bits), c));
        EXPECT_EQ(pack_controls(c), bits);
    }
    Controls c;
    // A bit above the lowest four belongs to no control and is refused rather than dropped.
    EXPECT_FALSE(unpack_controls(0x20, c));
    Controls loud;
    loud.accelerate = 7;  // anything but 0 is pressed
    // Seven has to come out as the lowest bit alone; copied in as it stands, it would press two
    // other controls as well.
    EXPECT_EQ(pack_controls(loud), 1);
}

TEST(PacketGate, TheReliableChannelTakesEachNumberOnceAndInOrder) {
    ReceiveGate g;
    // Must match the message's session, or the gate would object to that before looking at the
    // number.
    g.session = 7;
    Message m;
    m.type = MessageType::state_hash;
    m.session = 7;
    auto admit = [&](uint32_t seq, uint8_t channel = kControlChannel) {
        m.sequence = seq;
        return admit_message(g, m, channel);
    };
    EXPECT_EQ(admit(1), PacketFault::none);
    EXPECT_EQ(admit(1), PacketFault::replayed);
    // Number 3 leaves a gap after 1. The refusal must not move the gate on, which is why 2 is
    // still taken next.
    EXPECT_EQ(admit(3), PacketFault::order);
    EXPECT_EQ(admit(2), PacketFault::none);
    // A state hash belongs on the control channel. Turning it away here leaves number 3 unused, so
    // the same number passes on the right channel straight after.
    EXPECT_EQ(admit(3, kInputChannel), PacketFault::channel);
    EXPECT_EQ(admit(3), PacketFault::none);
}

TEST(PacketGate, TheUnreliableChannelTakesLateNumbersOnceWithinItsWindow) {
    ReceiveGate g;
    g.session = 7;
    Message m;
    m.type = MessageType::inputs;
    m.session = 7;
    auto admit = [&](uint32_t seq, bool* late = nullptr) {
        m.sequence = seq;
        return admit_message(g, m, kInputChannel, late);
    };
    bool late = false;
    EXPECT_EQ(admit(5, &late), PacketFault::none);
    EXPECT_FALSE(late);
    // Behind the newest number but not seen before, so it is taken and only marked as late.
    EXPECT_EQ(admit(3, &late), PacketFault::none);
    EXPECT_TRUE(late);
    EXPECT_EQ(admit(3), PacketFault::replayed);
    EXPECT_EQ(admit(5), PacketFault::replayed);
    EXPECT_EQ(admit(4), PacketFault::none);
    // Moves the newest number to 70, which the two checks after it are measured from.
    EXPECT_EQ(admit(70), PacketFault::none);
    EXPECT_EQ(admit(5), PacketFault::stale);  // 65 back
    EXPECT_EQ(admit(6), PacketFault::none);   // 64 back: the window's last
    EXPECT_EQ(admit(6), PacketFault::replayed);
    EXPECT_EQ(admit(200), PacketFault::none);  // a jump past the whole window
    // Number 70 was taken before, but it now lies 130 back, outside the window, so the answer is
    // stale and not replayed.
    EXPECT_EQ(admit(70), PacketFault::stale);
    // The long jump has to clear the marks of the old window; one left behind could make 199 look
    // like a repeat.
    EXPECT_EQ(admit(199), PacketFault::none);
    EXPECT_EQ(admit(199), PacketFault::replayed);
    // Keepalives are allowed on this channel too and share its run of numbers.
    m.type = MessageType::keepalive;
    EXPECT_EQ(admit(201, nullptr), PacketFault::none);
}

TEST(PacketGate, SessionsAreNamedByTheHostAndKeptAfterwards) {
    Message hello;
    hello.type = MessageType::hello;
    hello.sequence = 1;
    Message keepalive;
    keepalive.type = MessageType::keepalive;
    keepalive.sequence = 1;

    ReceiveGate host;  // the host knows its session; the joining side's hello carries 0
    host.session = 7;
    hello.session = 0;
    // Each channel counts for itself: this hello uses number 1 on the control channel, and the
    // keepalive below is number 1 on the other.
    EXPECT_EQ(admit_message(host, hello, kControlChannel), PacketFault::none);
    keepalive.session = 0;
    // Only the hello may come with session 0 to a host that has named one; a keepalive may not.
    EXPECT_EQ(admit_message(host, keepalive, kInputChannel), PacketFault::session);
    keepalive.session = 8;
    EXPECT_EQ(admit_message(host, keepalive, kInputChannel), PacketFault::session);
    keepalive.session = 7;
    // Still number 1, so the two refusals for a wrong session did not use it up.
    EXPECT_EQ(admit_message(host, keepalive, kInputChannel), PacketFault::none);

    ReceiveGate joining;  // learns it from the host's hello
    keepalive.sequence = 2;
    // Until the host's hello has come there is no session to belong to, so a keepalive is refused
    // whatever it carries.
    EXPECT_EQ(admit_message(joining, keepalive, kInputChannel), PacketFault::session);
    hello.session = 0;
    // Session 0 stands for none, so a hello with it cannot name one for the joining side.
    EXPECT_EQ(admit_message(joining, hello, kControlChannel), PacketFault::session);
    hello.session = 7;
    EXPECT_EQ(admit_message(joining, hello, kControlChannel), PacketFault::none);
    EXPECT_EQ(joining.session, 7u);
    // The very message refused a moment ago now passes, since the hello has set the gate's session
    // to 7.
    EXPECT_EQ(admit_message(joining, keepalive, kInputChannel), PacketFault::none);

    // A host that turns a computer away does so before naming a session.
    ReceiveGate turned_away;
    Message refuse;
    refuse.type = MessageType::refuse;
    refuse.sequence = 1;
    EXPECT_EQ(admit_message(turned_away, refuse, kControlChannel), PacketFault::none);
    // Taking the refusal leaves the gate without a session, unlike taking a hello.
    EXPECT_EQ(turned_away.session, 0u);
    refuse.sequence = 3;
    refuse.session = 9;
    // Number 3 would be out of order too, as 2 is next here, so the session is checked before the
    // number.
    EXPECT_EQ(admit_message(joining, refuse, kControlChannel), PacketFault::session);
}

TEST(FloodGuard, TakesTheBudgetEachSecondAndNoMore) {
    FloodGuard g;
    g.budget_per_s = 3;
    // The first packet opens a second at 5000 that holds three packets. At 5999 it is still the
    // same second, and 6000 opens a new one with a fresh budget.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(within_budget(g, 5000));
    EXPECT_FALSE(within_budget(g, 5000));
    EXPECT_FALSE(within_budget(g, 5999));
    EXPECT_TRUE(within_budget(g, 6000));
    // The clock wrapping round does not stop the guard.
    FloodGuard w;
    w.budget_per_s = 1;
    EXPECT_TRUE(within_budget(w, 0xffffff00u));
    EXPECT_FALSE(within_budget(w, 0xffffff10u));
    // From 0xffffff00 to 0x300 is 0x400, or 1024 ms, once the clock has wrapped. Unsigned
    // subtraction gives that directly, while comparing the two times as they stand would put the
    // later one first.
    EXPECT_TRUE(within_budget(w, 0x00000300u));
}
