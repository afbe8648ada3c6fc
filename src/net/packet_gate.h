// What a well-formed packet must still pass before it is read: it came on
// its message's channel, it belongs to this connection's session, and its
// sequence number is new (the reliable channel's in order, the unreliable
// channel's within a window, as it may arrive out of order). A flood guard
// in front of it all ignores packets over a budget per second.
#pragma once

#include <cstdint>

#include "net/protocol.h"

// The unreliable channel's sequence numbers seen: the highest, and which of
// the 64 below it.
struct SequenceWindow {
    uint32_t highest = 0;
    uint64_t seen = 0;  // bit k: highest - 1 - k was seen
};

struct ReceiveGate {
    // The session every message must carry; 0 until the host's hello names
    // it (on the joining side). The joining side's hello carries 0, as it
    // does not know the session yet.
    uint32_t session = 0;
    uint32_t last_reliable = 0;  // the reliable channel's last sequence number
    SequenceWindow unreliable;
};

// Checks the message (already decoded) against the gate and, when it passes,
// takes its sequence number (and, for the host's hello, the session).
// `reordered` is set when it arrived after a later one.
PacketFault admit_message(ReceiveGate& gate, const Message& m, uint8_t channel, bool* reordered = nullptr);

// Packets per second one peer may send before the rest of that second is
// ignored: a race sends about 100 input packets a second, plus keepalives and
// a few control messages.
constexpr uint32_t kDefaultFloodBudget = 500;

struct FloodGuard {
    uint32_t budget_per_s = kDefaultFloodBudget;
    uint32_t window_start_ticks = 0;
    uint32_t in_window = 0;
    bool started = false;
};

// Counts one packet arriving at `now`; false when it is over the budget.
bool within_budget(FloodGuard& guard, uint32_t now_ticks);
