// The connection between the two computers of a network race, over ENet:
// one side hosts, the other joins; the host takes one player and refuses any
// further computer. Control messages travel reliably and in order, inputs
// unreliably; every packet is checked (protocol.h, packet_gate.h) before it
// is read, and refused ones are ignored and counted. A peer silent for
// three seconds is "connection lost".
//
// Nothing here blocks except resolving the joined host's name: the game
// calls net_service once a frame, and time is the program's clock
// (base/clock.h), so a test can move it.
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/handshake.h"
#include "net/net_sim.h"
#include "net/packet_gate.h"
#include "net/protocol.h"

constexpr uint32_t kSilenceMs = 3000;         // a peer silent this long is gone
constexpr uint32_t kKeepaliveMs = 250;        // sent when nothing else was for this long
constexpr uint32_t kConnectTimeoutMs = 5000;  // the joining side gives up reaching the host

struct NetConfig {
    // This side's hello: build id, rules, the player's name and, on the host,
    // the race on offer. The role is set by net_host and net_join.
    Hello hello;
    std::vector<TrackOffer> tracks;  // joining side: the track files it has
    std::string bind_address;        // host: empty for every interface
    NetSimSettings sim;              // -net-sim on this side's outgoing packets
    uint64_t sim_seed = 1;
    uint32_t flood_budget_per_s = kDefaultFloodBudget;
    uint32_t silence_ms = kSilenceMs;
    uint32_t keepalive_ms = kKeepaliveMs;
    uint32_t connect_timeout_ms = kConnectTimeoutMs;
    FILE* log = stdout;     // one line per event ("net: ..."); null for none
    FILE* errors = stderr;  // problems, one line each; null for none
};

// This build's hello: the build id and the standard rules.
Hello default_hello();

enum class LinkState : uint8_t {
    idle,         // not started, or closed
    listening,    // host: waiting for a computer to join
    connecting,   // joining side: ENet is reaching the host
    handshaking,  // connected, hellos being compared
    ready,        // both sides agreed: racing
    ended,        // for good; `end` says why
};

enum class LinkEnd : uint8_t {
    none,
    refused,      // the handshake failed (joining side; a host goes back to listening)
    lost,         // the peer fell silent or ENet lost it: "connection lost"
    left,         // the peer said goodbye or disconnected
    unreachable,  // the joining side never reached the host
    failed,       // a socket could not be made
};

enum class NetEventKind : uint8_t {
    connected,   // a computer is connected; the handshake starts
    agreed,      // the handshake is done: peer_hello holds the other side
    refused,     // the handshake failed; text says why, by_us who refused
    third_peer,  // the host refused a further computer
    inputs,      // message.inputs from the peer
    state_hash,  // message.state_hash
    host_state,  // message.host_state (joining side only)
    ended,       // the link is over; text says why
};

struct NetEvent {
    NetEventKind kind = NetEventKind::connected;
    Message message;
    std::string text;
    bool by_us = false;
};

struct NetCounters {
    uint64_t sent = 0;                         // packets handed to ENet (after the simulated network)
    uint64_t received = 0;                     // packets taken
    uint64_t refused[kPacketFaultCount] = {};  // packets ignored, by what was wrong
    uint64_t third_peers = 0;
    uint64_t reordered = 0;  // unreliable packets that came after a later one
};
uint64_t ignored_packets(const NetCounters& c);

struct NetLink {
    NetConfig cfg;
    LinkState state = LinkState::idle;
    LinkEnd end = LinkEnd::none;
    std::string end_text;

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;  // the one computer this side races
    std::string peer_address;  // "a.b.c.d:port"
    std::string target;        // joining side: what was asked for, for messages

    uint32_t session = 0;  // host: the session every message carries
    uint32_t next_sequence[kChannelCount] = {1, 1};
    ReceiveGate gate;
    FloodGuard flood;
    OutgoingSim sim;

    Hello peer_hello;
    bool have_peer_hello = false;
    bool sent_accept = false;
    bool got_accept = false;
    int track_index = -1;  // joining side: cfg.tracks entry of the host's track

    uint32_t started_ticks = 0;
    uint32_t last_heard_ticks = 0;
    uint32_t last_sent_ticks = 0;
    uint32_t peer_ack = 0;  // the first of our steps the peer has not acknowledged
    NetCounters counters;
    bool fault_logged[kPacketFaultCount] = {};

    NetLink() = default;
    NetLink(const NetLink&) = delete;
    NetLink& operator=(const NetLink&) = delete;
    ~NetLink();
};

// Listens on `port` (0: any free one, see net_local_port). False, with a line
// on cfg.errors and the link ended as failed, when the socket cannot be made.
bool net_host(NetLink& link, const NetConfig& cfg, uint16_t port);
// Starts reaching host:port. False when the name cannot be resolved or the
// socket made; the link has then ended as unreachable or failed.
bool net_join(NetLink& link, const NetConfig& cfg, const std::string& host, uint16_t port);
uint16_t net_local_port(const NetLink& link);

// Sends what is due, takes what arrived and watches the clock; appends what
// happened to `events`. Call once a frame.
void net_service(NetLink& link, std::vector<NetEvent>& events);

// Sends a message to the peer: the session and sequence are filled in, and it
// goes through the simulated network when one is set. False when there is no
// peer or the message cannot be encoded.
bool net_send(NetLink& link, Message m);
// This side's inputs of steps first_step.., with the acknowledgement of the
// peer's inputs (the first of its steps not had yet). At most kMaxInputRun.
bool net_send_inputs(NetLink& link, uint32_t first_step, const std::vector<Controls>& run, uint32_t ack);

// Says goodbye (when connected), sends what is held, and lets the socket go.
// Prints the ignored-packet counts when there were any.
void net_close(NetLink& link, GoodbyeReason reason = GoodbyeReason::quit);

const char* link_state_name(LinkState s);
