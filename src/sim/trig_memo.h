// Sine and cosine of an angle, remembered. The driving model, the car contact
// and the computer driver ask for the same few angles again and again (a car
// that is not steering keeps its heading for many substeps and frames), and a
// remembered answer is the very result std::sin and std::cos gave for that
// angle, so nothing downstream changes by a bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

struct SinCos {
    double sin, cos;
};

namespace trig_memo_detail {

// Direct-mapped by the angle's bit pattern (so -0.0 and 0.0 are told apart,
// as their sines differ in sign). An empty slot holds the angle +0.0 with its
// exact sine and cosine, so it needs no flag of its own.
struct Slot {
    uint64_t bits = 0;
    double sin = 0.0, cos = 1.0;
};
constexpr int kSlotBits = 8;
inline thread_local Slot g_slots[1 << kSlotBits];

}  // namespace trig_memo_detail

inline SinCos sin_cos(double angle) {
    using namespace trig_memo_detail;
    uint64_t bits = 0;
    std::memcpy(&bits, &angle, sizeof bits);
    Slot& slot = g_slots[((bits ^ (bits >> 31)) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    if (slot.bits != bits) {
        slot.bits = bits;
        slot.sin = std::sin(angle);
        slot.cos = std::cos(angle);
    }
    return {slot.sin, slot.cos};
}
