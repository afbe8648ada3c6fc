// A bad network made on purpose, for tests and tuning: this side's outgoing
// packets are held back by a delay with jitter, and some unreliable ones are
// dropped. The same seed gives the same delays and the same losses.
//
// Reliable packets are delayed but never dropped (a dropped one would be lost
// for good, as the simulation sits above ENet's retransmission) and keep
// their order, as ENet would deliver them; unreliable ones may overtake each
// other when the jitter says so.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

struct NetSimSettings {
    uint32_t delay_ms = 0;
    uint32_t jitter_ms = 0;     // each packet's delay is delay_ms +- up to this, at least 0
    uint32_t loss_percent = 0;  // 0..100, of unreliable packets
    bool active() const { return delay_ms != 0 || jitter_ms != 0 || loss_percent != 0; }
};

struct HeldPacket {
    uint32_t due_ticks = 0;
    uint8_t channel = 0;
    bool reliable = false;
    std::vector<uint8_t> bytes;
};

struct OutgoingSim {
    NetSimSettings settings;
    uint64_t rng = 0;
    std::deque<HeldPacket> held;  // in the order they were handed over
    uint32_t last_reliable_due = 0;
    bool any_reliable = false;
    uint64_t dropped = 0;
    uint64_t delayed = 0;
};

void start_net_sim(OutgoingSim& sim, const NetSimSettings& settings, uint64_t seed);
// Takes a packet to send at `now`: held (true), or dropped (false, counted).
bool hold_packet(OutgoingSim& sim, HeldPacket packet, uint32_t now_ticks);
// The packets whose time has come at `now`, in the order they go out: by due
// time, and in hand-over order among equal times.
std::vector<HeldPacket> release_due(OutgoingSim& sim, uint32_t now_ticks);
// Everything still held, in that order, whatever its time (when closing).
std::vector<HeldPacket> release_all(OutgoingSim& sim);
