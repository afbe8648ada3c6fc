/*
 * Holds packets in a queue and hands them out once their due time has come. hold_packet draws loss
 * and jitter from the one generator in OutgoingSim, so the order of its calls decides what each
 * packet gets. release_due and release_all take packets out of the queue, sorted by due time.
 * start_net_sim comes first, as it seeds the generator and clears the queue.
 */
#include "net/net_sim.h"

#include <algorithm>

namespace {

uint64_t next_random(uint64_t& state) {
    // splitmix64: small, fast, and the same sequence everywhere
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Signed ticks from a to b, for due times near each other.
int32_t ticks_between(uint32_t a, uint32_t b) {
    // The unsigned difference read as signed survives the counter's wrap: from 0xfffffff0 to 0x10
    // gives 32.
    return static_cast<int32_t>(b - a);
}

}  // namespace

void start_net_sim(OutgoingSim& sim, const NetSimSettings& settings, uint64_t seed) {
    sim = OutgoingSim{};
    sim.settings = settings;
    sim.settings.loss_percent = std::min<uint32_t>(settings.loss_percent, 100);
    sim.rng = seed;
}

bool hold_packet(OutgoingSim& sim, HeldPacket packet, uint32_t now_ticks) {
    const NetSimSettings& s = sim.settings;
    if (!packet.reliable && s.loss_percent > 0 && next_random(sim.rng) % 100 < s.loss_percent) {
        ++sim.dropped;
        return false;
    }
    int64_t delay = s.delay_ms;
    if (s.jitter_ms > 0) {
        // With a jitter of 20 the span is 41, so the draw less 20 runs from -20 to +20.
        uint64_t span = 2 * static_cast<uint64_t>(s.jitter_ms) + 1;
        delay += static_cast<int64_t>(next_random(sim.rng) % span) - static_cast<int64_t>(s.jitter_ms);
    }
    if (delay < 0) delay = 0;
    uint32_t due = now_ticks + static_cast<uint32_t>(delay);
    if (packet.reliable) {
        // A reliable packet that drew an earlier time than the one before it waits for that one's
        // time; the stable sorts below then keep the two in hand-over order.
        if (sim.any_reliable && ticks_between(due, sim.last_reliable_due) > 0) due = sim.last_reliable_due;
        sim.last_reliable_due = due;
        sim.any_reliable = true;
    }
    packet.due_ticks = due;
    sim.held.push_back(std::move(packet));
    ++sim.delayed;
    return true;
}

std::vector<HeldPacket> release_due(OutgoingSim& sim, uint32_t now_ticks) {
    std::vector<HeldPacket> out;
    for (auto it = sim.held.begin(); it != sim.held.end();) {
        if (ticks_between(it->due_ticks, now_ticks) >= 0) {
            out.push_back(std::move(*it));
            it = sim.held.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const HeldPacket& a, const HeldPacket& b) {
        return ticks_between(b.due_ticks, a.due_ticks) < 0;
    });
    return out;
}

std::vector<HeldPacket> release_all(OutgoingSim& sim) {
    std::vector<HeldPacket> out(std::make_move_iterator(sim.held.begin()), std::make_move_iterator(sim.held.end()));
    sim.held.clear();
    std::stable_sort(out.begin(), out.end(), [](const HeldPacket& a, const HeldPacket& b) {
        return ticks_between(b.due_ticks, a.due_ticks) < 0;
    });
    return out;
}
