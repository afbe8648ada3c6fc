// Two computers over real ENet sockets on 127.0.0.1 (ephemeral ports): the
// handshake, its refusals, a third computer, inputs through a bad network,
// packets that are garbage, a flood, and silence. Time is the program's
// clock, moved by the test; every loop is bounded in rounds and, as a guard,
// in real time.
#include "net/net_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "net/input_history.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The program's time in milliseconds as the code under test sees it. It moves only when a test or
// pump_with adds to it, so timeouts depend on the rounds pumped and not on how fast the machine
// is.
uint32_t g_now = 0;
uint32_t fake_now() {
    return g_now;
}

// Puts the fake clock in place before each test body and takes it out afterwards. The links are
// locals of the test body, so they are destroyed before TearDown, while the fake clock still
// answers.
class NetLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock is a global and keeps its last value, so each test sets it back to the same
        // start.
        g_now = 100000;
        set_tick_source(fake_now);
    }
    void TearDown() override { set_tick_source(nullptr); }
};

// The part both sides share: the default greeting under the given name, bound to loopback, with no
// log or error output. What makes a side a host or a joiner is added by the two functions below.
NetConfig config(const char* name) {
    NetConfig c;
    c.hello = default_hello();
    c.hello.name = name;
    c.bind_address = "127.0.0.1";
    c.log = nullptr;
    c.errors = nullptr;
    return c;
}

NetConfig host_config() {
    NetConfig c = config("Rasmo");
    // Three laps at world scale 18 on "forest". The checksum has to equal the one join_config
    // lists for "forest", or the handshake ends in a refusal instead of an agreement.
    c.hello.choice = {3, false, 18, "forest", 0xf00d};
    return c;
}

NetConfig join_config() {
    NetConfig c = config("Tovan");
    // "forest" is deliberately not the first entry: the joiner has to find the host's track by
    // name and report index 1, which a default of 0 could not pass for.
    c.tracks = {{"oval", 0xbeef, "tracks/1_oval.trk"}, {"forest", 0xf00d, "tracks/3_forest.trk"}};
    return c;
}

// One computer: its link and the events net_service has handed out for it. Events pile up over the
// rounds until a test clears them, so a search also finds what happened in earlier rounds.
struct Side {
    NetLink link;
    std::vector<NetEvent> events;
};

// Returns the oldest event of that kind, or nullptr. The pointer goes into the side's vector, so
// use it before the side is serviced again: a new event can make the vector grow and move.
const NetEvent* find_event(const Side& s, NetEventKind kind) {
    for (const NetEvent& e : s.events)
        if (e.kind == kind) return &e;
    return nullptr;
}

// Services the sides (and runs `also`), moving the clock on by step_ms a
// round, until done() holds.
template <class Done, class Also>
bool pump_with(std::initializer_list<Side*> sides, Done done, Also also, int rounds = 4000, uint32_t step_ms = 1) {
    // Real time, independent of g_now: a frozen or slow program clock cannot keep the loop going
    // beyond about 30 seconds.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; i < rounds && std::chrono::steady_clock::now() < guard; ++i) {
        // The order within a round matters: sides first, then `also`, which can therefore use this
        // round's events, then done(). The clock moves only if done() failed, so on success g_now
        // is still the time at which the sides were last serviced.
        for (Side* s : sides) net_service(s->link, s->events);
        also();
        if (done()) return true;
        // The program time a call can cover is rounds times step_ms: 100 rounds of 50 make 5000
        // ms. A step of 0 holds the clock still for the whole call.
        g_now += step_ms;
        // The sockets are real and need some real time to deliver; moving g_now gives them none.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    // Asked once more because the loop may stop at a limit. False is an ordinary answer, and the
    // keepalive test expects it.
    return done();
}

// pump_with for tests where nothing but the sides has to run between rounds.
template <class Done>
bool pump(std::initializer_list<Side*> sides, Done done, int rounds = 4000, uint32_t step_ms = 1) {
    return pump_with(
        sides, done, [] {}, rounds, step_ms);
}

bool both_ready(const Side& a, const Side& b) {
    return a.link.state == LinkState::ready && b.link.state == LinkState::ready;
}

// Opens the host on port 0, so the system picks a free one, and points the joiner at the port read
// back. Nothing has been agreed on return: both links still have to be pumped. These helpers
// return void because the ASSERT_ macros need that.
void connect_pair(Side& host, Side& join, const NetConfig& hc, const NetConfig& jc) {
    ASSERT_TRUE(net_host(host.link, hc, 0));
    const uint16_t port = net_local_port(host.link);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(net_join(join.link, jc, "127.0.0.1", port));
}

// Connects the pair and pumps until both are ready. If that fails, the message names the state
// each side was stuck in.
void agree_pair(Side& host, Side& join, const NetConfig& hc = host_config(), const NetConfig& jc = join_config()) {
    connect_pair(host, join, hc, jc);
    ASSERT_TRUE(pump({&host, &join}, [&] { return both_ready(host, join); }))
        << link_state_name(host.link.state) << " / " << link_state_name(join.link.state);
}

// A program that speaks the protocol by hand over raw ENet, and misbehaves.
struct Rogue {
    ENetHost* host = nullptr;
    // Belongs to host and goes with it, so the destructor frees only the host.
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool disconnected = false;
    // The session number from the host's latest hello, 0 until one arrives. Messages built from a
    // type alone carry it, so they fit the session only after service() has read that hello.
    uint32_t session = 0;
    // The next number to send on each channel. Tests change it directly to leave gaps or step
    // back.
    uint32_t sequence[kChannelCount] = {1, 1};
    // Only what decoded without a fault; other packets are dropped without a trace.
    std::vector<Message> received;

    ~Rogue() {
        if (host) enet_host_destroy(host);
    }
    // True means the request was created, not that the host answered. Service() has to run for the
    // connection to come about. `data` is the number sent along with ENet's connection request, by
    // which the host tells the game from other programs.
    bool connect(uint16_t port, uint32_t data = kConnectData) {
        host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        if (!host) return false;
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer = enet_host_connect(host, &a, kChannelCount, data);
        return peer != nullptr;
    }
    // Takes every waiting event without blocking (timeout 0), so it can run in the same thread as
    // the host, between its rounds.
    void service() {
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            // Only receive events carry a packet, so the others leave before the decoding and the
            // destroy below.
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            Message m;
            if (decode_message(ev.packet->data, ev.packet->dataLength, m) == PacketFault::none) {
                if (m.type == MessageType::hello) session = m.session;
                received.push_back(m);
            }
            enet_packet_destroy(ev.packet);
        }
        // Sends what is queued now instead of at the next round.
        enet_host_flush(host);
    }
    // The message's bytes with the next sequence number of its channel.
    Bytes next(Message m, uint32_t with_session) {
        // The message is a copy, so the caller's stays unstamped and can be used again. The number
        // is used up even if the caller then spoils the bytes or never sends them.
        m.session = with_session;
        m.sequence = sequence[message_channel(m.type)]++;
        return encode_message(m);
    }
    Bytes next(MessageType type) {
        Message m;
        m.type = type;
        return next(m, session);
    }
    // Sends bytes as they are, on whichever channel the caller names, even one the message type
    // does not belong to. Control packets go reliably; the others go unsequenced, so ENet itself
    // does not put them in order or drop late ones.
    void send(uint8_t channel, const Bytes& bytes) {
        ENetPacket* p =
            enet_packet_create(bytes.data(), bytes.size(),
                               channel == kControlChannel ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        enet_peer_send(peer, channel, p);
        enet_host_flush(host);
    }
    bool got(MessageType type) const {
        for (const Message& m : received)
            if (m.type == type) return true;
        return false;
    }
};

// The rogue joins the host as a well-behaved computer would.
void rogue_joins(Side& host, Rogue& rogue) {
    // Follows the handshake by hand: wait for the host's hello, answer with one, then accept. The
    // wait comes first because the accept needs the session number from that hello.
    ASSERT_TRUE(net_host(host.link, host_config(), 0));
    ASSERT_TRUE(rogue.connect(net_local_port(host.link)));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return rogue.got(MessageType::hello); }, [&] { rogue.service(); }));
    Message hello;
    hello.type = MessageType::hello;
    hello.hello = default_hello();
    hello.hello.name = "Rogue";
    // The rogue's own hello goes out with session 0, the accept after it with the session learned
    // from the host. They use control numbers 1 and 2, so the next one the host expects is 3.
    rogue.send(kControlChannel, rogue.next(hello, 0));
    rogue.send(kControlChannel, rogue.next(MessageType::accept));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return host.link.state == LinkState::ready; }, [&] { rogue.service(); }));
}

}  // namespace

TEST_F(NetLinkTest, TheHandshakeAgreesAndEachSideLearnsTheOther) {
    Side host, join;
    agree_pair(host, join);
    EXPECT_EQ(host.link.peer_hello.name, "Tovan");
    EXPECT_EQ(join.link.peer_hello.name, "Rasmo");
    EXPECT_EQ(join.link.peer_hello.choice.track_name, "forest");
    EXPECT_EQ(join.link.peer_hello.choice.laps, 3);
    EXPECT_EQ(join.link.peer_hello.choice.world_scale, 18);
    EXPECT_EQ(join.link.track_index, 1);
    for (Side* s : {&host, &join}) {
        EXPECT_NE(find_event(*s, NetEventKind::connected), nullptr);
        ASSERT_NE(find_event(*s, NetEventKind::agreed), nullptr);
        // An ordinary handshake must not trip any of the packet checks, on either side.
        EXPECT_EQ(ignored_packets(s->link.counters), 0u);
    }
    EXPECT_EQ(find_event(join, NetEventKind::agreed)->message.hello.name, "Rasmo");

    // Control messages arrive after the handshake, in order.
    for (uint32_t step : {50u, 100u, 150u}) {
        // The hash is three times the step, 150 for step 50, so a hash delivered with the wrong
        // step would show.
        Message m;
        m.type = MessageType::state_hash;
        m.state_hash = {step, step * 3ull};
        ASSERT_TRUE(net_send(host.link, m));
    }
    ASSERT_TRUE(pump({&host, &join}, [&] {
        int n = 0;
        for (const NetEvent& e : join.events) n += e.kind == NetEventKind::state_hash;
        return n == 3;
    }));
    // Together with the count of three above, walking 50, 100, 150 proves that none was lost,
    // doubled or swapped.
    uint32_t expect = 50;
    for (const NetEvent& e : join.events)
        if (e.kind == NetEventKind::state_hash) {
            EXPECT_EQ(e.message.state_hash.step, expect);
            EXPECT_EQ(e.message.state_hash.hash, expect * 3ull);
            expect += 50;
        }
}

TEST_F(NetLinkTest, ADifferentBuildRuleSetOrTrackIsRefusedWithTheReasonOnBothSides) {
    // Each case changes one thing in the joiner's config and names how the refusal must begin. The
    // lambdas capture nothing, so they fit the plain function pointer.
    struct Case {
        const char* what;
        void (*change)(NetConfig&);
        const char* reason;
    } cases[] = {
        {"build", [](NetConfig& c) { c.hello.build_id = "dustlap-someotherbuild"; }, "different builds of the game"},
        {"rules", [](NetConfig& c) { c.hello.rules.id = kRulesArcade; }, "different race rules"},
        {"track", [](NetConfig& c) { c.tracks[1].checksum = 0xf00e; }, "different track files"},
    };
    for (const Case& c : cases) {
        Side host, join;
        NetConfig jc = join_config();
        c.change(jc);
        connect_pair(host, join, host_config(), jc);
        // Waits for both sides, since the host's event and the joiner's end can come in different
        // rounds.
        ASSERT_TRUE(pump({&host, &join}, [&] {
            return join.link.state == LinkState::ended && find_event(host, NetEventKind::refused);
        })) << c.what;
        EXPECT_EQ(join.link.end, LinkEnd::refused) << c.what;
        const NetEvent* on_host = find_event(host, NetEventKind::refused);
        const NetEvent* on_join = find_event(join, NetEventKind::refused);
        ASSERT_NE(on_join, nullptr) << c.what;
        // rfind from position 0 tests for a prefix: the text may go on with details after the
        // reason.
        EXPECT_EQ(on_host->text.rfind(c.reason, 0), 0u) << on_host->text;
        EXPECT_EQ(on_join->text, on_host->text) << c.what;
        EXPECT_EQ(join.link.end_text, on_host->text);
        EXPECT_EQ(find_event(host, NetEventKind::agreed), nullptr);
        // The host waits for the next computer, and races one that fits.
        EXPECT_EQ(host.link.state, LinkState::listening) << c.what;
        Side again;
        // Joins the same port without another net_host call, so the host must have gone back to
        // listening by itself with nothing left over from the refused computer.
        ASSERT_TRUE(net_join(again.link, join_config(), "127.0.0.1", net_local_port(host.link)));
        ASSERT_TRUE(pump({&host, &again}, [&] { return both_ready(host, again); })) << c.what;
    }
}

TEST_F(NetLinkTest, AThirdComputerIsTurnedAwayAndTheRaceGoesOn) {
    Side host, join, third;
    agree_pair(host, join);
    ASSERT_TRUE(net_join(third.link, join_config(), "127.0.0.1", net_local_port(host.link)));
    ASSERT_TRUE(pump({&host, &join, &third}, [&] { return third.link.state == LinkState::ended; }));
    EXPECT_EQ(third.link.end, LinkEnd::refused);
    EXPECT_EQ(third.link.end_text, "the host already has a player");
    EXPECT_EQ(host.link.counters.third_peers, 1u);
    EXPECT_NE(find_event(host, NetEventKind::third_peer), nullptr);
    EXPECT_EQ(host.link.state, LinkState::ready);
    EXPECT_EQ(host.link.peer_hello.name, "Tovan");

    // Inputs sent after the refusal must still reach the host, which shows that the pair's
    // connection works and not only that its state says ready.
    ASSERT_TRUE(net_send_inputs(join.link, 0, {Controls{}, Controls{}}, 0));
    ASSERT_TRUE(pump({&host, &join, &third}, [&] { return find_event(host, NetEventKind::inputs) != nullptr; }));
    EXPECT_EQ(join.link.state, LinkState::ready);
}

// While the host is still greeting a computer that says nothing, a player
// who joins is told to try again, and can once the silent one is dropped.
TEST_F(NetLinkTest, AComputerJoiningWhileAnotherIsGreetedIsToldToTryAgain) {
    Side host, player;
    ASSERT_TRUE(net_host(host.link, host_config(), 0));
    // Answers at the ENet level, because service() runs, but never sends a hello, which holds the
    // host in its handshake.
    Rogue silent;
    ASSERT_TRUE(silent.connect(net_local_port(host.link)));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return silent.got(MessageType::hello); }, [&] { silent.service(); }));
    ASSERT_EQ(host.link.state, LinkState::handshaking);
    ASSERT_TRUE(net_join(player.link, join_config(), "127.0.0.1", net_local_port(host.link)));
    ASSERT_TRUE(pump_with(
        {&host, &player}, [&] { return player.link.state == LinkState::ended; }, [&] { silent.service(); }));
    EXPECT_EQ(player.link.end_text,
              "the host already has a player (another computer is joining it; try again in a moment)");

    // Up to 4000 rounds of 5 ms, 20 seconds of program time, for the host to give up on the silent
    // computer. That computer is still serviced, so it is the missing greeting that counts and not
    // a dead connection.
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return host.link.state == LinkState::listening; }, [&] { silent.service(); }, 4000, 5));
    Side again;
    ASSERT_TRUE(net_join(again.link, join_config(), "127.0.0.1", net_local_port(host.link)));
    ASSERT_TRUE(pump({&host, &again}, [&] { return both_ready(host, again); }));
}

// Both sides drive 400 steps through a network that delays each packet by
// 30 +- 25 ms and loses 30 % of the inputs; every input must arrive, in
// order, because each packet repeats what the other side has not acknowledged.
TEST_F(NetLinkTest, InputsGetThroughLossAndReorderingByRepeatingWhatWasNotAcknowledged) {
    NetConfig hc = host_config(), jc = join_config();
    hc.sim = jc.sim = {30, 25, 30};
    // Different seeds, so the two directions do not lose and delay their packets in the same
    // pattern.
    hc.sim_seed = 11;
    jc.sim_seed = 12;
    Side host, join;
    connect_pair(host, join, hc, jc);
    ASSERT_TRUE(pump(
        {&host, &join}, [&] { return both_ready(host, join); }, 4000, 5));

    const uint32_t steps = 400;
    // Inputs both sides can work out, so the expected value needs no storage. Car 0 changes every
    // 7 steps and car 1 every 11: at step 30 car 0 has 30 / 7 + 0 = 4 and car 1 has 30 / 11 + 1 =
    // 3.
    auto pressed = [](int car, uint32_t step) {
        Controls c;
        unpack_controls(static_cast<uint8_t>((step / (7 + car * 4) + car) % 16), c);
        return c;
    };
    Side* sides[2] = {&host, &join};
    // One history per computer, each covering both cars. The host drives car 0 and the joiner car
    // 1, so the index of a side is also the index of its car.
    InputHistory history[2];
    uint32_t made = 0;
    auto tick = [&] {
        for (int me = 0; me < 2; ++me) {
            Side& s = *sides[me];
            InputHistory& h = history[me];
            const int other = 1 - me;
            // Runs may overlap what is known or start beyond it. confirm_inputs takes only what
            // continues the confirmed steps, so a run after a gap is left for a later repeat.
            for (const NetEvent& e : s.events)
                if (e.kind == NetEventKind::inputs)
                    confirm_inputs(h, other, e.message.inputs.first_step, e.message.inputs.controls);
            // Without this, every round would feed all earlier events into the history again.
            s.events.clear();
            if (made < steps) confirm_input(h, me, made, pressed(me, made));
            std::vector<Controls> run;
            // Starts at the first step the other side has not acknowledged and takes at most
            // kMaxInputRun. The returned `first` says where the run really begins, and that is
            // what has to be sent.
            uint32_t first = confirmed_run(h, me, s.link.peer_ack, kMaxInputRun, run);
            // The acknowledgement is the end of the confirmed steps, not the last step: with steps
            // 0 to 9 known it is 10. After the last step is made, repeats go on until everything
            // is acknowledged.
            if (!run.empty()) net_send_inputs(s.link, first, run, h.cars[other].confirmed_end);
        }
        // Moved on once both sides have made their input for this step, since they share the
        // counter.
        if (made < steps) ++made;
    };
    auto all_arrived = [&] {
        return history[0].cars[1].confirmed_end == steps && history[1].cars[0].confirmed_end == steps;
    };
    ASSERT_TRUE(pump_with({&host, &join}, all_arrived, tick, 3000, 10))
        << history[0].cars[1].confirmed_end << " and " << history[1].cars[0].confirmed_end << " of " << steps;

    // Each side's copy of the other car is compared with what that car really pressed.
    for (int me = 0; me < 2; ++me)
        for (uint32_t s = 0; s < steps; ++s)
            ASSERT_TRUE(same_controls(input_at(history[me], 1 - me, s), pressed(1 - me, s))) << me << " step " << s;
    // Proves that the simulated network did its harm; without losses and reordering the test would
    // show nothing about repeating.
    EXPECT_GT(host.link.sim.dropped, 20u);
    EXPECT_GT(join.link.sim.dropped, 20u);
    EXPECT_GT(host.link.counters.reordered + join.link.counters.reordered, 0u);
    // No repeat ever disagreed with the value that arrived first.
    EXPECT_EQ(history[0].conflicts + history[1].conflicts, 0u);
    EXPECT_TRUE(both_ready(host, join));
}

TEST_F(NetLinkTest, GarbagePacketsAreIgnoredCountedAndTheRaceGoesOn) {
    Side host;
    Rogue rogue;
    rogue_joins(host, rogue);
    const uint32_t s = rogue.session;

    // Takes the bytes by value, so the original can still be sent unspoiled.
    auto patched = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    Message inputs;
    inputs.type = MessageType::inputs;
    inputs.inputs.controls = {Controls{}, Controls{}};
    Message wrong_session;
    wrong_session.type = MessageType::keepalive;
    Message host_state;
    host_state.type = MessageType::host_state;
    host_state.host_state.blob = {1, 2, 3};

    struct Case {
        uint8_t channel;
        Bytes bytes;
        PacketFault fault;
    };
    std::vector<Case> cases;
    cases.push_back({kInputChannel, Bytes(40, 0x5a), PacketFault::foreign});
    // Every message built here uses up a number, though most are refused. On the input channel
    // this one has 1 and `once` below gets 8; such gaps are allowed there.
    Bytes k = rogue.next(MessageType::keepalive);
    cases.push_back({kInputChannel, Bytes(k.begin(), k.begin() + 10), PacketFault::truncated});
    cases.push_back({kInputChannel, patched(rogue.next(MessageType::keepalive), 4, 2), PacketFault::version});
    cases.push_back({kInputChannel, patched(rogue.next(MessageType::keepalive), 5, 99), PacketFault::type});
    Bytes trailing = rogue.next(MessageType::keepalive);
    trailing.push_back(0);
    cases.push_back({kInputChannel, trailing, PacketFault::length});
    // Changes only the last byte, so header and length stay right and the fault lies in the
    // content.
    Bytes bad_bits = rogue.next(inputs, s);
    bad_bits.back() = 0x30;
    cases.push_back({kInputChannel, bad_bits, PacketFault::malformed});
    cases.push_back({kControlChannel, rogue.next(inputs, s), PacketFault::channel});
    cases.push_back({kInputChannel, rogue.next(wrong_session, s + 1), PacketFault::session});
    // The same bytes twice: read the first time, a replay the second.
    Bytes once = rogue.next(MessageType::keepalive);
    cases.push_back({kInputChannel, once, PacketFault::none});
    cases.push_back({kInputChannel, once, PacketFault::replayed});
    // Jumps from number 9 to 109, which is still accepted. Number 9, made from `once` by raising
    // its byte 12, then lies 100 behind and was never seen, so it counts as stale and not as
    // replayed.
    rogue.sequence[kInputChannel] += 100;
    cases.push_back({kInputChannel, rogue.next(MessageType::keepalive), PacketFault::none});
    cases.push_back({kInputChannel, patched(once, 12, static_cast<uint8_t>(once[12] + 1)), PacketFault::stale});
    // The control channel allows no gaps. The host expects 3 after the handshake, so 8 is out of
    // order. Sending moved the counter to 9, and taking off 6 brings it back to 3, so host_state
    // passes the order check and is refused for being a message a host does not expect.
    rogue.sequence[kControlChannel] += 5;
    cases.push_back({kControlChannel, rogue.next(MessageType::state_hash), PacketFault::order});
    rogue.sequence[kControlChannel] -= 6;
    cases.push_back({kControlChannel, rogue.next(host_state, s), PacketFault::unexpected});
    Bytes huge = rogue.next(MessageType::keepalive);
    huge.resize(kMaxPacketBytes + 1000);
    cases.push_back({kControlChannel, huge, PacketFault::oversized});

    // Counted by fault, with `none` at index 0. That is why the comparison below starts at 1 and
    // the two good packets are checked through `received`.
    uint64_t expected[kPacketFaultCount] = {};
    for (const Case& c : cases) {
        rogue.send(c.channel, c.bytes);
        ++expected[static_cast<size_t>(c.fault)];
    }
    // Leaves out the handshake's messages. The packets sent above are not counted yet, because the
    // host has not been serviced since.
    const uint64_t received_before = host.link.counters.received;
    auto processed = [&] {
        return ignored_packets(host.link.counters) + host.link.counters.received - received_before == cases.size();
    };
    ASSERT_TRUE(pump_with({&host}, processed, [&] { rogue.service(); }));
    for (int f = 1; f < kPacketFaultCount; ++f)
        EXPECT_EQ(host.link.counters.refused[f], expected[f]) << packet_fault_name(static_cast<PacketFault>(f));
    EXPECT_EQ(host.link.counters.received - received_before, 2u);
    EXPECT_EQ(host.link.state, LinkState::ready);

    // The well-formed packet after all that is read as ever.
    rogue.send(kInputChannel, rogue.next(inputs, s));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return find_event(host, NetEventKind::inputs) != nullptr; }, [&] { rogue.service(); }));
    EXPECT_EQ(find_event(host, NetEventKind::inputs)->message.inputs.controls.size(), 2u);
}

TEST_F(NetLinkTest, AFloodIsIgnoredOverItsBudgetAndCounted) {
    Side host;
    Rogue rogue;
    rogue_joins(host, rogue);
    host.link.flood.budget_per_s = 50;
    // Moves past the second in which the handshake's packets were counted, so the whole budget of
    // 50 is there for the flood.
    g_now += 1000;  // a fresh second
    const uint64_t received_before = host.link.counters.received;
    for (int i = 0; i < 200; ++i) rogue.send(kInputChannel, rogue.next(MessageType::keepalive));
    auto processed = [&] {
        return host.link.counters.received - received_before + host.link.counters.refused[size_t(PacketFault::flood)] ==
               200;
    };
    // The step is 0: all 200 packets must fall into one second, or a new budget would let more
    // than 50 through.
    ASSERT_TRUE(pump_with(
        {&host}, processed, [&] { rogue.service(); }, 4000, 0));
    EXPECT_EQ(host.link.counters.received - received_before, 50u);
    EXPECT_EQ(host.link.counters.refused[size_t(PacketFault::flood)], 150u);
    EXPECT_EQ(host.link.state, LinkState::ready);

    // One more packet is read, 51 in all, and the refused count stays at 150, so the budget is
    // renewed and the flood leaves no lasting penalty.
    g_now += 1000;  // the next second has its budget again
    rogue.send(kInputChannel, rogue.next(MessageType::keepalive));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return host.link.counters.received - received_before == 51; }, [&] { rogue.service(); }, 4000,
        0));
    EXPECT_EQ(host.link.counters.refused[size_t(PacketFault::flood)], 150u);
}

TEST_F(NetLinkTest, StrangersAndOtherProtocolVersionsAreTurnedAwayAtTheDoor) {
    Side host;
    ASSERT_TRUE(net_host(host.link, host_config(), 0));
    const uint16_t port = net_local_port(host.link);

    Rogue stranger;  // some other program's connection request
    // Connection data 0 instead of kConnectData: the host turns it away before any greeting,
    // counts it as foreign and keeps listening.
    ASSERT_TRUE(stranger.connect(port, 0));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return stranger.disconnected; }, [&] { stranger.service(); }));
    EXPECT_EQ(host.link.counters.refused[size_t(PacketFault::foreign)], 1u);
    EXPECT_EQ(host.link.state, LinkState::listening);

    Rogue future;  // a later version of the game
    ASSERT_TRUE(future.connect(port));
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return future.got(MessageType::hello); }, [&] { future.service(); }));
    Message hello;
    hello.type = MessageType::hello;
    hello.hello = default_hello();
    Bytes b = future.next(hello, 0);
    // Byte 4 holds the version, and the rest is a normal hello. Unlike a wrong version in the
    // middle of a race, which is only counted, one in the greeting ends in a refusal that names
    // both versions, the host's own first.
    b[4] = kProtocolVersion + 1;
    future.send(kControlChannel, b);
    ASSERT_TRUE(pump_with(
        {&host}, [&] { return find_event(host, NetEventKind::refused) != nullptr; }, [&] { future.service(); }));
    EXPECT_EQ(find_event(host, NetEventKind::refused)->text, "different network protocol versions (version " +
                                                                 std::to_string(kProtocolVersion) + " and version " +
                                                                 std::to_string(kProtocolVersion + 1) + ")");
    EXPECT_EQ(host.link.state, LinkState::listening);
}

TEST_F(NetLinkTest, APeerSilentForThreeSecondsIsConnectionLostOnBothSides) {
    Side host, join;
    agree_pair(host, join);
    // From now on the joining side says nothing (its program hangs).
    ASSERT_TRUE(pump(
        {&host}, [&] { return host.link.state == LinkState::ended; }, 100, 50));
    EXPECT_EQ(host.link.end, LinkEnd::lost);
    EXPECT_EQ(host.link.end_text, "connection lost");
    // Lost at the first look after three seconds of silence, not before.
    EXPECT_GE(g_now - host.link.last_heard_ticks, kSilenceMs);
    // The host looks every 50 ms, so it can notice at most 49 ms after the limit. The bound holds
    // because pump leaves the clock alone in the round that succeeds.
    EXPECT_LT(g_now - host.link.last_heard_ticks, kSilenceMs + 50);
    ASSERT_NE(find_event(host, NetEventKind::ended), nullptr);
    EXPECT_EQ(find_event(host, NetEventKind::ended)->text, "connection lost");

    // The host is gone for the joining side too, once it runs again.
    ASSERT_TRUE(pump(
        {&join}, [&] { return join.link.state == LinkState::ended; }, 100, 50));
    EXPECT_EQ(join.link.end, LinkEnd::lost);
    EXPECT_EQ(join.link.end_text, "connection lost");
}

TEST_F(NetLinkTest, KeepalivesHoldAQuietRaceTogether) {
    Side host, join;
    agree_pair(host, join);
    // Ten seconds with nothing to say: neither side is lost.
    ASSERT_FALSE(pump(
        {&host, &join}, [&] { return !both_ready(host, join); }, 200, 50));
    EXPECT_TRUE(both_ready(host, join));
}

TEST_F(NetLinkTest, AGoodbyeEndsTheRaceForTheOtherSide) {
    Side host, join;
    agree_pair(host, join);
    // The joiner is not serviced after this, so net_close itself must get the goodbye out.
    net_close(join.link, GoodbyeReason::left_race);
    EXPECT_EQ(join.link.state, LinkState::idle);
    ASSERT_TRUE(pump({&host}, [&] { return host.link.state == LinkState::ended; }));
    EXPECT_EQ(host.link.end, LinkEnd::left);
    EXPECT_EQ(host.link.end_text, "Tovan left the race");
}

TEST_F(NetLinkTest, AHostNobodyAnswersForIsUnreachable) {
    uint16_t port = 0;
    {
        // Lives only in this block: it borrows a free port from the system and gives it up on
        // leaving, so the number is valid but nobody listens there.
        Side gone;
        ASSERT_TRUE(net_host(gone.link, host_config(), 0));
        port = net_local_port(gone.link);
    }
    Side join;
    ASSERT_TRUE(net_join(join.link, join_config(), "127.0.0.1", port));
    ASSERT_TRUE(pump(
        {&join}, [&] { return join.link.state == LinkState::ended; }, 200, 50));
    // Unreachable and not lost, because no connection ever came about.
    EXPECT_EQ(join.link.end, LinkEnd::unreachable);
    EXPECT_EQ(join.link.end_text, "no answer from 127.0.0.1:" + std::to_string(port));
}
