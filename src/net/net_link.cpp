/*
 * Runs one race connection over ENet, as host or as joining side. A link goes from listening or
 * connecting through handshaking to ready, and each side must have both sent and received an
 * accept to get there. net_service drives it: it sends held packets that are due, handles ENet's
 * events and then checks the timeouts, reporting through NetEvents. Incoming packets pass the
 * flood budget, decoding and the receive gate before dispatch acts on them. Outgoing messages go
 * through net_send, which stamps session and sequence and may hold them back in the network
 * simulation.
 */
#include "net/net_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "base/clock.h"
#include "net/build_id.h"
#include "net/net_hash.h"

namespace {

// The host keeps room for computers it refuses while it races one.
constexpr size_t kHostPeerSlots = 4;
// Events taken per service call, so a flood cannot hold up the frame.
constexpr int kMaxEventsPerService = 4096;
// ENet reassembles fragmented packets up to this size; bigger ones it drops.
constexpr size_t kEnetMaxPacket = 2 * kMaxPacketBytes;
// Rounds of waiting for the goodbye to leave when closing.
constexpr int kCloseRounds = 25;
// Together with kCloseRounds this bounds the wait on closing to about 25 * 4 = 100 ms.
constexpr uint32_t kCloseWaitMs = 4;

// Marks peers that were refused: their packets are not read.
char g_refused_peer;

// The static is set on the first call, so ENet starts once however many links there are; a failed
// start is remembered too and not tried again.
bool enet_ready() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

// A null file swallows the line, so callers pass cfg.log and cfg.errors unchecked. The attribute
// has the compiler check the arguments against fmt.
void say(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void say(FILE* f, const char* fmt, ...) {
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fputc('\n', f);
    std::fflush(f);
}

std::string address_text(const ENetAddress& a) {
    char ip[64] = "?";
    if (enet_address_get_host_ip(&a, ip, sizeof ip) != 0) std::snprintf(ip, sizeof ip, "?");
    return std::string(ip) + ":" + std::to_string(a.port);
}

// Mixes the time, a running count, the link's address and the port, so two sessions made in the
// same tick still get different input. 0 stands for "no session yet", hence the replacement by 1.
uint32_t new_session(const NetLink& link, uint32_t now) {
    static uint32_t made = 0;
    Hash64 h;
    hash_u64(h, now);
    hash_u64(h, ++made);
    hash_u64(h, reinterpret_cast<uintptr_t>(&link));
    hash_u64(h, link.host ? link.host->address.port : 0);
    uint32_t s = static_cast<uint32_t>(hash_value(h));
    return s != 0 ? s : 1;
}

// Forgets everything of the last peer's handshake and packets.
void reset_peer_fields(NetLink& link) {
    link.peer = nullptr;
    link.peer_address.clear();
    link.next_sequence[0] = link.next_sequence[1] = 1;
    link.gate = ReceiveGate{};
    link.flood = FloodGuard{};
    link.flood.budget_per_s = link.cfg.flood_budget_per_s;
    link.peer_hello = Hello{};
    link.have_peer_hello = link.sent_accept = link.got_accept = false;
    link.track_index = -1;
    link.peer_ack = 0;
    start_net_sim(link.sim, link.cfg.sim, link.cfg.sim_seed);
}

void send_now(NetLink& link, ENetPeer* peer, uint8_t channel, bool reliable, const std::vector<uint8_t>& bytes) {
    if (!peer) return;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                       reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!p) return;
    // ENet owns the packet once it is queued; when queuing fails it is still ours and has to be
    // destroyed here. The sent counter covers queued packets only.
    if (enet_peer_send(peer, channel, p) != 0) {
        enet_packet_destroy(p);
        return;
    }
    ++link.counters.sent;
}

// Held packets go to whoever link.peer is now. They must be flushed before that pointer is cleared
// or changed, or they are lost or reach the wrong computer.
void send_held(NetLink& link, const std::vector<HeldPacket>& packets) {
    for (const HeldPacket& p : packets) send_now(link, link.peer, p.channel, p.reliable, p.bytes);
}

void flush_all_held(NetLink& link) {
    send_held(link, release_all(link.sim));
    if (link.host) enet_host_flush(link.host);
}

void end_link(NetLink& link, LinkEnd end, const std::string& text, std::vector<NetEvent>& events) {
    // The first end wins: a later cause neither overwrites the reason nor adds a second ended
    // event.
    if (link.state == LinkState::ended) return;
    link.state = LinkState::ended;
    link.end = end;
    link.end_text = text;
    NetEvent& e = events.emplace_back();
    e.kind = NetEventKind::ended;
    e.text = text;
}

// A peer turned away: what it is owed is sent, then ENet lets it go once sent.
void let_go(ENetPeer* peer) {
    if (!peer) return;
    // Packets can still come in until the disconnect completes; the mark makes net_service drop
    // them unread.
    peer->data = &g_refused_peer;
    enet_peer_disconnect_later(peer, 0);
}

// The host waits for the next computer after one it could not race.
void back_to_listening(NetLink& link) {
    // The reset also clears the gate, so the new session is handed to it afterwards. With a fresh
    // number, stragglers from the previous computer do not carry the current session.
    reset_peer_fields(link);
    link.session = new_session(link, now_ticks());
    link.gate.session = link.session;
    link.state = LinkState::listening;
}

// Shared end of a refusal, whichever side made it. The host returns to listening, while the
// joining side is finished and reports an ended event after the refused one.
void refused(NetLink& link, const Refusal& r, bool by_us, std::vector<NetEvent>& events) {
    std::string text = refusal_text(r);
    if (by_us)
        say(link.cfg.log, "net: refused %s: %s", link.peer_address.c_str(), text.c_str());
    else
        say(link.cfg.log, "net: %s refused: %s", link.peer_address.c_str(), text.c_str());
    NetEvent& e = events.emplace_back();
    e.kind = NetEventKind::refused;
    e.text = text;
    e.by_us = by_us;
    // Must come before the peer is let go: a refuse message may still sit in the simulation, and
    // send_held needs link.peer.
    flush_all_held(link);
    let_go(link.peer);
    if (link.cfg.hello.role == NetRole::host) {
        back_to_listening(link);
    } else {
        link.peer = nullptr;
        end_link(link, LinkEnd::refused, text, events);
    }
}

void refuse(NetLink& link, const Refusal& r, std::vector<NetEvent>& events) {
    Message m;
    m.type = MessageType::refuse;
    m.refusal = r;
    net_send(link, m);
    refused(link, r, true, events);
}

void count_fault(NetLink& link, PacketFault f) {
    size_t i = static_cast<size_t>(f);
    ++link.counters.refused[i];
    // One line per kind of fault until the next start, so a stream of bad packets cannot fill the
    // log; net_close prints the totals.
    if (!link.fault_logged[i]) {
        link.fault_logged[i] = true;
        say(link.cfg.errors, "net: ignored a packet from %s (%s); further ones are counted",
            link.peer_address.empty() ? "?" : link.peer_address.c_str(), packet_fault_name(f));
    }
}

void become_ready(NetLink& link, std::vector<NetEvent>& events) {
    link.state = LinkState::ready;
    say(link.cfg.log, "net: racing %s at %s",
        link.peer_hello.name.empty() ? "a nameless player" : link.peer_hello.name.c_str(), link.peer_address.c_str());
    NetEvent& e = events.emplace_back();
    e.kind = NetEventKind::agreed;
    e.message.type = MessageType::hello;
    e.message.hello = link.peer_hello;
}

// Our accept only says that our own check passed; the other side runs the same check on our hello.
// The peer's hello is stored before become_ready, which reports it.
void take_hello(NetLink& link, const Message& m, std::vector<NetEvent>& events) {
    HelloVerdict v = check_hello(link.cfg.hello, m.hello, link.cfg.tracks);
    if (!v.agreed) {
        refuse(link, v.refusal, events);
        return;
    }
    link.peer_hello = m.hello;
    link.have_peer_hello = true;
    link.track_index = v.track_index;
    Message accept;
    accept.type = MessageType::accept;
    net_send(link, accept);
    link.sent_accept = true;
    if (link.got_accept) become_ready(link, events);
}

// A message that passed every check, by type and what the link is doing.
// False when this side does not take it now.
bool dispatch(NetLink& link, const Message& m, std::vector<NetEvent>& events) {
    const bool handshaking = link.state == LinkState::handshaking;
    const bool ready = link.state == LinkState::ready;
    auto event = [&](NetEventKind kind) {
        NetEvent& e = events.emplace_back();
        e.kind = kind;
        e.message = m;
    };
    switch (m.type) {
        case MessageType::hello:
            if (!handshaking || link.have_peer_hello) break;
            take_hello(link, m, events);
            return true;
        case MessageType::accept:
            // An accept counts once, and only after the other side's hello has been taken.
            if (!handshaking || !link.have_peer_hello || link.got_accept) break;
            link.got_accept = true;
            if (link.sent_accept) become_ready(link, events);
            return true;
        case MessageType::refuse:
            if (!handshaking) break;
            refused(link, m.refusal, false, events);
            return true;
        case MessageType::inputs:
            if (!ready) break;
            // The acknowledged step only grows: if 120 came first, a late message saying 115
            // leaves it at 120.
            link.peer_ack = std::max(link.peer_ack, m.inputs.ack);
            event(NetEventKind::inputs);
            return true;
        case MessageType::keepalive:
            // Has no event: returning true is its whole effect, since take_packet then keeps the
            // new last_heard_ticks.
            if (!handshaking && !ready) break;
            return true;
        case MessageType::state_hash:
            if (!ready) break;
            event(NetEventKind::state_hash);
            return true;
        case MessageType::host_state:
            // Only the host's state is ever adopted.
            if (!ready || link.cfg.hello.role != NetRole::join) break;
            event(NetEventKind::host_state);
            return true;
        case MessageType::goodbye: {
            const char* why = m.goodbye == GoodbyeReason::quit ? "quit the game" : "left the race";
            // Copied before back_to_listening, which clears peer_hello.
            std::string who = link.peer_hello.name.empty() ? "the other player" : link.peer_hello.name;
            say(link.cfg.log, "net: %s %s", who.c_str(), why);
            if (link.cfg.hello.role == NetRole::host && handshaking) {
                let_go(link.peer);
                back_to_listening(link);
                return true;
            }
            // Cleared so that ENet's later disconnect event for this peer no longer matches and is
            // ignored.
            link.peer = nullptr;
            end_link(link, LinkEnd::left, who + " " + why, events);
            return true;
        }
    }
    return false;
}

void take_packet(NetLink& link, ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size, uint32_t now,
                 std::vector<NetEvent>& events) {
    // Events queued in the same service call may still belong to a peer that an earlier event
    // replaced, or come after the link ended.
    if (peer != link.peer || link.state == LinkState::ended) return;
    // Charged before decoding, so packets over the budget cost no parsing.
    if (!within_budget(link.flood, now)) {
        count_fault(link, PacketFault::flood);
        return;
    }
    Message m;
    PacketFault f = decode_message(data, size, m);
    if (f == PacketFault::none) {
        bool late = false;
        f = admit_message(link.gate, m, channel, &late);
        if (late) ++link.counters.reordered;
    }
    if (f != PacketFault::none) {
        count_fault(link, f);
        // Two versions of the protocol cannot read each other's hellos: each
        // side sees the other's version and gives up with the same reason.
        if (f == PacketFault::version && link.state == LinkState::handshaking) {
            // No refuse message is sent, since the other side could not read it; refused only
            // records the verdict and lets the peer go. A packet too short to hold the version
            // byte is shown as version 0.
            Refusal r;
            r.reason = RefuseReason::protocol;
            r.detail = "version " + std::to_string(kProtocolVersion) + " and version " +
                       std::to_string(size > 4 ? data[4] : 0);
            refused(link, r, true, events);
        }
        return;
    }
    // Heard only what this side takes: a peer that sends nothing else is
    // as silent as one that sends nothing.
    const uint32_t heard_before = link.last_heard_ticks;
    link.last_heard_ticks = now;
    if (dispatch(link, m, events)) {
        ++link.counters.received;
    } else {
        link.last_heard_ticks = heard_before;
        count_fault(link, PacketFault::unexpected);
    }
}

void send_hello(NetLink& link) {
    Message m;
    m.type = MessageType::hello;
    m.hello = link.cfg.hello;
    net_send(link, m);
}

void peer_connected(NetLink& link, ENetPeer* peer, uint32_t now, std::vector<NetEvent>& events) {
    link.peer = peer;
    link.peer_address = address_text(peer->address);
    link.state = LinkState::handshaking;
    // The silence timeout counts from the connection, so a peer that connects and says nothing is
    // dropped after silence_ms.
    link.last_heard_ticks = now;
    say(link.cfg.log, "net: %s connected", link.peer_address.c_str());
    events.emplace_back().kind = NetEventKind::connected;
    send_hello(link);
}

// Builds and sends its refusal by hand: net_send would address the current peer and use up one of
// its sequence numbers. The running link's state is left alone apart from the counter.
void turn_away_third(NetLink& link, ENetPeer* peer, std::vector<NetEvent>& events) {
    ++link.counters.third_peers;
    std::string who = address_text(peer->address);
    // It never learns the session: a refusal is the one message it takes
    // without one.
    Message m;
    m.type = MessageType::refuse;
    m.session = 0;
    m.sequence = 1;
    m.refusal.reason = RefuseReason::busy;
    // A computer still being greeted may yet go (or say nothing and be
    // dropped): the place may be free in a moment.
    if (link.state == LinkState::handshaking)
        m.refusal.detail = "another computer is joining it; try again in a moment";
    say(link.cfg.log, "net: refused %s: %s", who.c_str(), refusal_text(m.refusal).c_str());
    send_now(link, peer, kControlChannel, true, encode_message(m));
    let_go(peer);
    NetEvent& e = events.emplace_back();
    e.kind = NetEventKind::third_peer;
    e.text = who;
}

void on_connect(NetLink& link, const ENetEvent& ev, uint32_t now, std::vector<NetEvent>& events) {
    ev.peer->data = nullptr;  // ENet hands slots out again with the last user's mark
    if (link.cfg.hello.role == NetRole::join) {
        // The joining side takes only the peer it dialled, and only while still connecting.
        if (ev.peer == link.peer && link.state == LinkState::connecting) peer_connected(link, ev.peer, now, events);
        return;
    }
    if (ev.data != kConnectData) {
        // Not one of ours: the packets it sends would not be read anyway.
        std::string who = address_text(ev.peer->address);
        ++link.counters.refused[static_cast<size_t>(PacketFault::foreign)];
        say(link.cfg.errors, "net: turned away %s: not a Dustlap connection", who.c_str());
        enet_peer_disconnect_now(ev.peer, 0);
        return;
    }
    if (link.peer || link.state != LinkState::listening) {
        turn_away_third(link, ev.peer, events);
        return;
    }
    peer_connected(link, ev.peer, now, events);
}

void on_disconnect(NetLink& link, const ENetEvent& ev, std::vector<NetEvent>& events) {
    // A peer that was refused, said goodbye or was replaced is no longer link.peer, so its
    // disconnect changes nothing. For the current peer the state decides: no answer while
    // connecting, back to listening for a host in the handshake, otherwise connection lost.
    if (ev.peer != link.peer || !link.peer) return;
    ENetPeer* gone = link.peer;
    gone->data = &g_refused_peer;
    if (link.state == LinkState::connecting) {
        link.peer = nullptr;
        say(link.cfg.errors, "net: no answer from %s", link.target.c_str());
        end_link(link, LinkEnd::unreachable, "no answer from " + link.target, events);
        return;
    }
    if (link.cfg.hello.role == NetRole::host && link.state == LinkState::handshaking) {
        say(link.cfg.log, "net: %s went away before the race was agreed", link.peer_address.c_str());
        back_to_listening(link);
        return;
    }
    link.peer = nullptr;
    say(link.cfg.log, "net: connection lost");
    end_link(link, LinkEnd::lost, "connection lost", events);
}

// Tick differences are unsigned, so they survive a wrap of the counter but need now to be no older
// than the stored tick. Timeouts come before the keepalive, so a link that has just ended sends
// nothing.
void watch_clock(NetLink& link, uint32_t now, std::vector<NetEvent>& events) {
    if (link.state == LinkState::connecting && now - link.started_ticks >= link.cfg.connect_timeout_ms) {
        // A reset drops the peer at once, without telling the other side and without a disconnect
        // event that would come back to on_disconnect.
        if (link.peer) enet_peer_reset(link.peer);
        link.peer = nullptr;
        say(link.cfg.errors, "net: no answer from %s", link.target.c_str());
        end_link(link, LinkEnd::unreachable, "no answer from " + link.target, events);
        return;
    }
    if (link.state != LinkState::handshaking && link.state != LinkState::ready) return;
    if (now - link.last_heard_ticks >= link.cfg.silence_ms) {
        ENetPeer* gone = link.peer;
        if (link.cfg.hello.role == NetRole::host && link.state == LinkState::handshaking) {
            say(link.cfg.log, "net: %s said nothing; waiting for another computer", link.peer_address.c_str());
            if (gone) enet_peer_disconnect_now(gone, 0);
            back_to_listening(link);
            return;
        }
        if (gone) enet_peer_reset(gone);
        link.peer = nullptr;
        say(link.cfg.log, "net: connection lost");
        end_link(link, LinkEnd::lost, "connection lost", events);
        return;
    }
    // Until the host's hello names the session, the joining side has nothing
    // it could say.
    bool can_speak = link.cfg.hello.role == NetRole::host || link.gate.session != 0;
    // net_send renews last_sent_ticks, so a link busy with inputs sends no keepalives.
    // keepalive_ms has to stay below the other side's silence_ms, or a quiet link would be taken
    // for lost.
    if (can_speak && now - link.last_sent_ticks >= link.cfg.keepalive_ms) {
        Message m;
        m.type = MessageType::keepalive;
        net_send(link, m);
    }
}

bool make_host(NetLink& link, const ENetAddress* address, size_t peers) {
    if (!enet_ready()) {
        say(link.cfg.errors, "net: ENet could not start");
        return false;
    }
    // A null address makes a socket for outgoing connections only, as the joining side wants; the
    // two zeros leave the bandwidth unlimited.
    link.host = enet_host_create(address, peers, kChannelCount, 0, 0);
    if (!link.host) return false;
    link.host->maximumPacketSize = kEnetMaxPacket;
    return true;
}

void start(NetLink& link, const NetConfig& cfg, NetRole role) {
    // Closes under the old configuration first, so that the goodbye and the fault totals go out
    // with the old role and log files. Only then may cfg be replaced.
    net_close(link);
    link.cfg = cfg;
    link.cfg.hello.role = role;
    link.state = LinkState::idle;
    link.end = LinkEnd::none;
    link.end_text.clear();
    link.counters = NetCounters{};
    std::fill(std::begin(link.fault_logged), std::end(link.fault_logged), false);
    // Has to follow the cfg assignment: it reads the flood budget and the simulation settings from
    // there.
    reset_peer_fields(link);
    link.started_ticks = link.last_sent_ticks = now_ticks();
}

// Adds no event, unlike end_link: the caller learns of it from the false that net_host or net_join
// returns. Any ENet host already made stays until net_close.
void fail(NetLink& link, LinkEnd end, const std::string& text) {
    say(link.cfg.errors, "net: %s", text.c_str());
    link.state = LinkState::ended;
    link.end = end;
    link.end_text = text;
}

}  // namespace

Hello default_hello() {
    Hello h;
    h.build_id = net_build_id();
    return h;
}

uint64_t ignored_packets(const NetCounters& c) {
    uint64_t n = 0;
    for (uint64_t v : c.refused) n += v;
    return n;
}

// Closing may say goodbye, so destroying a link in mid-race can block for the time kCloseRounds
// allows.
NetLink::~NetLink() {
    net_close(*this);
}

bool net_host(NetLink& link, const NetConfig& cfg, uint16_t port) {
    start(link, cfg, NetRole::host);
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Only a numeric address is taken here, whereas net_join also resolves host names, which can
    // block while the lookup runs.
    if (!cfg.bind_address.empty() && enet_address_set_host_ip(&address, cfg.bind_address.c_str()) != 0) {
        fail(link, LinkEnd::failed, "cannot listen on \"" + cfg.bind_address + "\": not an IPv4 address");
        return false;
    }
    if (!make_host(link, &address, kHostPeerSlots)) {
        fail(link, LinkEnd::failed, "cannot listen on port " + std::to_string(port) + " (in use?)");
        return false;
    }
    link.session = new_session(link, now_ticks());
    link.gate.session = link.session;
    link.state = LinkState::listening;
    say(link.cfg.log, "net: hosting a race on port %u", net_local_port(link));
    return true;
}

bool net_join(NetLink& link, const NetConfig& cfg, const std::string& host, uint16_t port) {
    start(link, cfg, NetRole::join);
    link.target = host + ":" + std::to_string(port);
    ENetAddress address{};
    address.port = port;
    if (!enet_ready() || enet_address_set_host(&address, host.c_str()) != 0) {
        fail(link, LinkEnd::unreachable, "cannot find the host \"" + host + "\"");
        return false;
    }
    if (!make_host(link, nullptr, 1)) {
        fail(link, LinkEnd::failed, "cannot make a socket to join " + link.target);
        return false;
    }
    // on_connect at the host checks kConnectData and turns away connections that carry another
    // value.
    link.peer = enet_host_connect(link.host, &address, kChannelCount, kConnectData);
    if (!link.peer) {
        fail(link, LinkEnd::failed, "cannot reach " + link.target);
        return false;
    }
    link.peer_address = address_text(address);
    link.state = LinkState::connecting;
    say(link.cfg.log, "net: joining %s", link.target.c_str());
    return true;
}

uint16_t net_local_port(const NetLink& link) {
    if (!link.host) return 0;
    ENetAddress a{};
    // Asks the socket itself, so that a link opened on port 0 reports the port the system chose.
    if (enet_socket_get_address(link.host->socket, &a) == 0) return a.port;
    return link.host->address.port;
}

void net_service(NetLink& link, std::vector<NetEvent>& events) {
    if (!link.host) return;
    uint32_t now = now_ticks();
    send_held(link, release_due(link.sim, now));
    ENetEvent ev;
    for (int n = 0; n < kMaxEventsPerService; ++n) {
        // A timeout of 0 makes this a poll: it returns at once when nothing is waiting, so the
        // frame is not held up.
        int r = enet_host_service(link.host, &ev, 0);
        if (r < 0) {
            say(link.cfg.errors, "net: the socket failed");
            link.peer = nullptr;
            end_link(link, LinkEnd::failed, "connection lost", events);
            break;
        }
        if (r == 0) break;
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                on_connect(link, ev, now, events);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (ev.peer->data != &g_refused_peer)
                    take_packet(link, ev.peer, ev.channelID, ev.packet->data, ev.packet->dataLength, now, events);
                // Received packets are ours to destroy, marked peer or not; nothing may keep a
                // pointer into the data beyond take_packet.
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                on_disconnect(link, ev, events);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    // Read again because handling events may have sent messages and stamped last_sent_ticks later
    // than the old now; the unsigned difference in watch_clock would then wrap to a huge value.
    now = now_ticks();
    watch_clock(link, now, events);
    send_held(link, release_due(link.sim, now));
    enet_host_flush(link.host);
}

bool net_send(NetLink& link, Message m) {
    if (!link.peer || !link.host) return false;
    uint8_t channel = message_channel(m.type);
    // The host stamps the session it made, the joining side the one its gate holds, which is 0
    // until the host's hello names it.
    m.session = link.cfg.hello.role == NetRole::host ? link.session : link.gate.session;
    m.sequence = link.next_sequence[channel];
    std::vector<uint8_t> bytes = encode_message(m);
    // A message that cannot be encoded uses up no sequence number, since the counter moves only
    // after this check.
    if (bytes.empty()) {
        say(link.cfg.errors, "net: cannot send a %s message (a field over its limit)", message_type_name(m.type));
        return false;
    }
    ++link.next_sequence[channel];
    uint32_t now = now_ticks();
    // Stamped when the message is handed on, even if the simulation holds it back. In the same
    // way, true means accepted for sending, not delivered.
    link.last_sent_ticks = now;
    bool reliable = channel == kControlChannel;
    if (!link.sim.settings.active()) {
        send_now(link, link.peer, channel, reliable, bytes);
        return true;
    }
    HeldPacket p;
    p.channel = channel;
    p.reliable = reliable;
    p.bytes = std::move(bytes);
    hold_packet(link.sim, std::move(p), now);
    send_held(link, release_due(link.sim, now));
    return true;
}

bool net_send_inputs(NetLink& link, uint32_t first_step, const std::vector<Controls>& run, uint32_t ack) {
    if (link.state != LinkState::ready) return false;
    Message m;
    m.type = MessageType::inputs;
    m.inputs.first_step = first_step;
    m.inputs.ack = ack;
    // Clipping keeps the front of the run, so first_step still names the first input; the rest has
    // to come in a later call.
    m.inputs.controls.assign(run.begin(),
                             run.begin() + static_cast<std::ptrdiff_t>(std::min(run.size(), kMaxInputRun)));
    return net_send(link, m);
}

void net_close(NetLink& link, GoodbyeReason reason) {
    if (!link.host) {
        // An ended link stays ended, so its end and end_text can still be read after closing.
        if (link.state != LinkState::ended) link.state = LinkState::idle;
        return;
    }
    ENetPeer* peer = link.peer;
    if (peer && (link.state == LinkState::handshaking || link.state == LinkState::ready)) {
        Message m;
        m.type = MessageType::goodbye;
        m.goodbye = reason;
        net_send(link, m);
        // The order matters: held packets are handed to ENet first, because disconnect_later
        // delivers only what is already queued. The loop below then services the socket, as ENet
        // sends and receives nothing by itself.
        flush_all_held(link);
        enet_peer_disconnect_later(peer, 0);
        // Give the goodbye a moment to leave; the other side learns of the
        // end from it, or from the silence that follows.
        ENetEvent ev;
        for (int i = 0; i < kCloseRounds && peer->state != ENET_PEER_STATE_DISCONNECTED; ++i) {
            while (enet_host_service(link.host, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            if (peer->state == ENET_PEER_STATE_DISCONNECTED) break;
            wait_ticks(kCloseWaitMs);
        }
    } else {
        flush_all_held(link);
    }
    uint64_t ignored = ignored_packets(link.counters);
    if (ignored > 0 && link.cfg.errors) {
        std::string parts;
        for (int i = 1; i < kPacketFaultCount; ++i) {
            uint64_t n = link.counters.refused[i];
            if (!n) continue;
            if (!parts.empty()) parts += ", ";
            parts += std::to_string(n) + " " + packet_fault_name(static_cast<PacketFault>(i));
        }
        say(link.cfg.errors, "net: ignored %llu packets (%s)", static_cast<unsigned long long>(ignored), parts.c_str());
    }
    // The peers live inside the ENet host, so link.peer dangles from here on and is cleared along
    // with it.
    enet_host_destroy(link.host);
    link.host = nullptr;
    link.peer = nullptr;
    if (link.state != LinkState::ended) link.state = LinkState::idle;
}

const char* link_state_name(LinkState s) {
    switch (s) {
        case LinkState::idle:
            return "idle";
        case LinkState::listening:
            return "listening";
        case LinkState::connecting:
            return "connecting";
        case LinkState::handshaking:
            return "handshaking";
        case LinkState::ready:
            return "ready";
        case LinkState::ended:
            return "ended";
    }
    return "?";
}
