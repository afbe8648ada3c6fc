/*
 * Decides whether a decoded message may be read: by its channel, then its session, then its
 * sequence number. The gate changes only once these checks have passed, so a refused message
 * leaves the session and the counters as they were. within_budget stands apart: it looks at no
 * message and keeps its own count.
 */
#include "net/packet_gate.h"

namespace {

constexpr uint32_t kWindowBits = 64;

// Looks without recording, which is left to take_unreliable. With highest 10, number 7 is 3 back
// and so bit 2.
PacketFault check_unreliable(const SequenceWindow& w, uint32_t seq, bool& reordered) {
    reordered = false;
    if (seq > w.highest) return PacketFault::none;
    if (seq == w.highest) return PacketFault::replayed;
    uint32_t back = w.highest - seq;  // 1.. : seen bit back - 1
    if (back > kWindowBits) return PacketFault::stale;
    if (w.seen & (uint64_t{1} << (back - 1))) return PacketFault::replayed;
    reordered = true;
    return PacketFault::none;
}

// Needs a number check_unreliable has passed: one equal to highest would make the last shift count
// wrap. Going from 10 to 13 shifts by 3, and 10 becomes bit 2. A shift by all 64 bits is undefined
// in C++, hence its own branch.
void take_unreliable(SequenceWindow& w, uint32_t seq) {
    if (seq > w.highest) {
        uint32_t shift = seq - w.highest;
        // The old highest becomes bit shift - 1; older ones move along.
        if (w.highest == 0 || shift > kWindowBits)
            w.seen = 0;
        else if (shift == kWindowBits)
            w.seen = uint64_t{1} << (kWindowBits - 1);
        else
            w.seen = (w.seen << shift) | (uint64_t{1} << (shift - 1));
        w.highest = seq;
    } else {
        w.seen |= uint64_t{1} << (w.highest - seq - 1);
    }
}

}  // namespace

PacketFault admit_message(ReceiveGate& gate, const Message& m, uint8_t channel, bool* reordered) {
    if (reordered) *reordered = false;
    if (channel != message_channel(m.type)) return PacketFault::channel;

    // Stored at the very end, so that a hello refused for its sequence number does not fix the
    // session.
    bool learn_session = false;
    if (m.type == MessageType::hello) {
        if (gate.session == 0) {
            if (m.session == 0) return PacketFault::session;
            learn_session = true;
        } else if (m.session != 0 && m.session != gate.session) {
            return PacketFault::session;
        }
    } else if (m.type == MessageType::refuse && gate.session == 0) {
        // A host that turns this side away before naming a session.
    } else if (gate.session == 0 || m.session != gate.session) {
        return PacketFault::session;
    }

    if (channel == kControlChannel) {
        // ENet delivers this channel in order and once: anything else is forged
        // or from a confused peer.
        if (m.sequence <= gate.last_reliable) return PacketFault::replayed;
        if (m.sequence != gate.last_reliable + 1) return PacketFault::order;
        gate.last_reliable = m.sequence;
    } else {
        bool late = false;
        PacketFault f = check_unreliable(gate.unreliable, m.sequence, late);
        if (f != PacketFault::none) return f;
        take_unreliable(gate.unreliable, m.sequence);
        if (reordered) *reordered = late;
    }
    if (learn_session) gate.session = m.session;
    return PacketFault::none;
}

bool within_budget(FloodGuard& guard, uint32_t now_ticks) {
    // The unsigned difference holds across the counter's wrap. A new window starts with the first
    // packet after the old one ran out.
    if (!guard.started || now_ticks - guard.window_start_ticks >= 1000) {
        guard.started = true;
        guard.window_start_ticks = now_ticks;
        guard.in_window = 0;
    }
    if (guard.in_window < guard.budget_per_s) {
        ++guard.in_window;
        return true;
    }
    return false;
}
