// Network packets: any bytes decoded without a crash; what decodes is the
// one encoding of its message (encoding it again gives the same bytes); the
// gate takes a packet once, never twice; and inputs it brings keep the input
// history an unbroken run of what was sent.
//
// The custom mutator mends the header's length and a host state's blob hash
// after mutating, with a chance of leaving them broken, or the fuzzer would
// spend its time on those two checks.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "net/input_history.h"
#include "net/net_hash.h"
#include "net/packet_gate.h"
#include "net/protocol.h"

// Weak: the seed replay links this file without libFuzzer, and never mutates.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 8 == 0 || size < kHeaderBytes) return size;
    size_t payload = size - kHeaderBytes;
    if (payload > kMaxPayloadBytes) return size;
    data[6] = static_cast<uint8_t>(payload);
    data[7] = static_cast<uint8_t>(payload >> 8);
    if (data[5] == static_cast<uint8_t>(MessageType::host_state) && payload >= 16) {
        uint32_t n = static_cast<uint32_t>(payload - 16);
        if (seed % 8 != 1) {
            for (int i = 0; i < 4; ++i)
                data[kHeaderBytes + 12 + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
        }
        uint32_t stated = 0;
        for (int i = 0; i < 4; ++i)
            stated |= static_cast<uint32_t>(data[kHeaderBytes + 12 + static_cast<size_t>(i)]) << (8 * i);
        if (stated == n) {
            uint64_t h = hash_of(data + kHeaderBytes + 16, n);
            for (int i = 0; i < 8; ++i)
                data[kHeaderBytes + 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(h >> (8 * i));
        }
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Message m;
    const PacketFault fault = decode_message(data, size, m);
    if (fault != PacketFault::none) return 0;

    const std::vector<uint8_t> again = encode_message(m);
    FUZZ_CHECK(again.size() == size && std::memcmp(again.data(), data, size) == 0,
               "a decoded %s packet of %zu bytes encodes to %zu other bytes", message_type_name(m.type), size,
               again.size());

    // As a host (its session known) and as a joining side (learning it).
    for (uint32_t session : {m.session, 0u}) {
        ReceiveGate gate;
        gate.session = session;
        const uint8_t channel = message_channel(m.type);
        if (admit_message(gate, m, channel) != PacketFault::none) continue;
        FUZZ_CHECK(admit_message(gate, m, channel) == PacketFault::replayed, "a %s packet was taken twice",
                   message_type_name(m.type));
        // Only a refusal comes before a session (to a computer turned away).
        FUZZ_CHECK(gate.session != 0 || m.type == MessageType::refuse, "a session of 0 was taken");
    }

    if (m.type == MessageType::inputs) {
        const InputRun& run = m.inputs;
        InputHistory h;
        // The receiver already has the steps up to the sender's ack (or the
        // run's middle), as a race would.
        const uint32_t have = run.first_step + static_cast<uint32_t>(run.controls.size() / 2);
        const uint32_t known = run.ack < have ? run.ack : have;
        for (uint32_t s = 0; s < known && s < 4096; ++s) confirm_input(h, 1, s, Controls{});
        const uint32_t before = h.cars[1].confirmed_end;
        const size_t added = confirm_inputs(h, 1, run.first_step, run.controls);
        const uint32_t after = h.cars[1].confirmed_end;
        FUZZ_CHECK(after == before + added, "confirmed %zu inputs but the run grew by %u", added, after - before);
        if (run.first_step > before) FUZZ_CHECK(added == 0, "inputs beyond a gap were taken");
        for (uint32_t s = before; s < after; ++s)
            FUZZ_CHECK(same_controls(input_at(h, 1, s), run.controls[s - run.first_step]), "step %u is not as sent", s);
    }
    return 0;
}
