/*
 * Hashes, writes, measures and reads the race state through one walk over its fields. visit_state
 * calls the visitor once per field, and Hasher, Writer, Sizer and Reader each answer those calls
 * in their own way, so a field added to the walk changes the hash, the blob's length and its
 * layout together, and both computers must have it. Decoding fills a fresh state, checks it whole,
 * and only then takes over the unraced parts of the old one and replaces it.
 */
#include "net/race_state_codec.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "net/net_hash.h"

namespace {

// The raced fields, in the one order the hash, the writer and the reader all
// follow. `v` gets each with what it may hold; S is RaceState or a const one.
template <class V, class S>
void visit_car_state(V& v, S& c) {
    v.real(c.x);
    v.real(c.y);
    v.real(c.speed);
    v.real(c.heading);
    v.real(c.vel_dir);
    v.real(c.drive);
    v.flag(c.drifting);
    v.flag(c.wall_flag);
}

template <class V, class S>
void visit_racer(V& v, S& r, int32_t player) {
    v.fixed(r.player, player);
    visit_car_state(v, r.car.state);
    visit_car_state(v, r.car.prev_state);
    v.flag(r.car.controls.accelerate);
    v.flag(r.car.controls.handbrake);
    v.flag(r.car.controls.left);
    v.flag(r.car.controls.right);
    v.flag(r.car.handbrake_prev);
    v.i32(r.car.handbrake_window, 0, 1 << 20);
    v.real32(r.car.rumble);
    auto& p = r.progress;
    // The bound is about half of what an int32_t holds, so a decoded count can still go up without
    // overflowing.
    v.i32(p.laps, 0, 1 << 30);
    v.u32(p.last_lap_ms);
    v.u32(p.best_lap_ms);
    v.u32(p.finish_ticks);
    v.real(p.finish_ms);
    v.u8(p.fade_alpha);
    v.real(p.goal_prev_x);
    v.real(p.goal_prev_y);
    v.flag(p.goal_prev_valid);
    v.real(p.lap_start_ms);
    v.real(p.race_start_ms);
    v.flag(p.crossed_backwards);
    v.flag(p.awaiting_flying_start);
}

template <class V, class S>
void visit_state(V& v, S& s) {
    v.u64(s.sim_clock_ms);
    auto& r = s.session;
    v.u32(r.start_ticks);
    v.flag(r.flying_start);
    v.flag(r.no_countdown);
    v.i32(r.laps, 0, 99);
    v.u32(r.first_finish_ticks);
    v.i32(r.winner, 0, 2);
    v.flag(r.race_over);
    v.u32(r.race_over_ticks);
    visit_racer(v, s.red, 1);
    visit_racer(v, s.blue, 2);
}

uint64_t bits_of(double d) {
    uint64_t b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

uint32_t bits_of(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Each field but the doubles is fed as a 64-bit number whatever its size, so this is not a hash of
// the blob's bytes. Signed values pass through uint32_t first: -1 is fed as 0xFFFFFFFF, without
// sign extension.
struct Hasher {
    Hash64 h;
    void u64(uint64_t x) { hash_u64(h, x); }
    void u32(uint32_t x) { hash_u64(h, x); }
    void u8(uint8_t x) { hash_u64(h, x); }
    void flag(uint8_t x) { hash_u64(h, x); }
    void i32(int32_t x, int32_t, int32_t) { hash_u64(h, static_cast<uint32_t>(x)); }
    void fixed(int32_t x, int32_t) { hash_u64(h, static_cast<uint32_t>(x)); }
    void real(double x) { hash_double(h, x); }
    void real32(float x) { hash_u64(h, bits_of(x)); }
};

// Ranges and expected values are ignored here; only Reader enforces them. le puts the lowest byte
// first: the u32 0x01020304 becomes 04 03 02 01.
struct Writer {
    std::vector<uint8_t> out;
    void le(uint64_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
    }
    void u64(uint64_t x) { le(x, 8); }
    void u32(uint32_t x) { le(x, 4); }
    void u8(uint8_t x) { le(x, 1); }
    void flag(uint8_t x) { le(x, 1); }
    void i32(int32_t x, int32_t, int32_t) { le(static_cast<uint32_t>(x), 4); }
    void fixed(int32_t x, int32_t) { le(static_cast<uint32_t>(x), 4); }
    void real(double x) { le(bits_of(x), 8); }
    void real32(float x) { le(bits_of(x), 4); }
};

// Counts the bytes a state takes.
struct Sizer {
    size_t n = 0;
    void u64(uint64_t) { n += 8; }
    void u32(uint32_t) { n += 4; }
    void u8(uint8_t) { n += 1; }
    void flag(uint8_t) { n += 1; }
    void i32(int32_t, int32_t, int32_t) { n += 4; }
    void fixed(int32_t, int32_t) { n += 4; }
    void real(double) { n += 8; }
    void real32(float) { n += 4; }
};

// Takes each field by reference, so a visited field must have exactly the type named here, where
// the other visitors would convert. A failure does not stop the walk: the remaining fields are
// still visited, and the caller must look at `why` before using any of them.
struct Reader {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    std::string why;  // the first field that was wrong

    uint64_t le(int bytes) {
        uint64_t x = 0;
        // A short read yields 0 and leaves `at` where it was. decode_race_state compares the size
        // beforehand, so a blob that gets this far does not run short.
        if (at + static_cast<size_t>(bytes) > size) {
            bad("too short");
            return 0;
        }
        // Widened before the shift, because a byte promoted to int could not be shifted by up to
        // 56 bits.
        for (int i = 0; i < bytes; ++i) x |= static_cast<uint64_t>(p[at + static_cast<size_t>(i)]) << (8 * i);
        at += static_cast<size_t>(bytes);
        return x;
    }
    void bad(const char* what) {
        if (why.empty()) why = what;
    }
    void u64(uint64_t& x) { x = le(8); }
    void u32(uint32_t& x) { x = static_cast<uint32_t>(le(4)); }
    void u8(uint8_t& x) { x = static_cast<uint8_t>(le(1)); }
    void flag(uint8_t& x) {
        x = static_cast<uint8_t>(le(1));
        if (x > 1) bad("a switch that is neither on nor off");
    }
    void i32(int32_t& x, int32_t lo, int32_t hi) {
        x = static_cast<int32_t>(static_cast<uint32_t>(le(4)));
        if (x < lo || x > hi) bad("a count out of range");
    }
    void fixed(int32_t& x, int32_t want) {
        x = static_cast<int32_t>(static_cast<uint32_t>(le(4)));
        if (x != want) bad("the cars in the wrong order");
    }
    void real(double& x) {
        uint64_t b = le(8);
        std::memcpy(&x, &b, sizeof x);
        if (!std::isfinite(x)) bad("a number that is not finite");
    }
    void real32(float& x) {
        uint32_t b = static_cast<uint32_t>(le(4));
        std::memcpy(&x, &b, sizeof x);
        if (!std::isfinite(x)) bad("a number that is not finite");
    }
};

// What a network race keeps beside the raced fields of a racer.
void keep_unraced(Racer& into, Racer& from) {
    // The moves take the old racer apart, so this may run only once the blob has passed every
    // check. A field neither listed here nor visited above comes out of decoding with its default
    // value, as the recording does.
    into.name = std::move(from.name);
    into.ai = from.ai;
    into.progress.ghost = std::move(from.progress.ghost);
    into.progress.ghost_substeps = from.progress.ghost_substeps;
    into.progress.ghost_lap_ms = from.progress.ghost_lap_ms;
}

}  // namespace

// Walks a default state. No field has a variable length, so the sum is the same for every state:
// 31 bytes for the clock and session and 177 for each racer, 385 in all.
size_t race_state_bytes() {
    Sizer s;
    const RaceState probe;
    visit_state(s, probe);
    return s.n;
}

uint64_t race_state_hash(const RaceState& state) {
    Hasher h;
    visit_state(h, state);
    return hash_value(h.h);
}

std::vector<uint8_t> encode_race_state(const RaceState& state) {
    Writer w;
    w.out.reserve(race_state_bytes());
    visit_state(w, state);
    // A member of a local is not moved by a plain return; without std::move the vector would be
    // copied.
    return std::move(w.out);
}

bool decode_race_state(const uint8_t* data, size_t size, RaceState& state, std::string& why) {
    const size_t want = race_state_bytes();
    if (size != want) {
        why = "a race state of " + std::to_string(size) + " bytes (need " + std::to_string(want) + ")";
        return false;
    }
    Reader r{data, size, 0, std::string()};
    RaceState fresh;
    visit_state(r, fresh);
    if (!r.why.empty()) {
        why = r.why;
        return false;
    }
    keep_unraced(fresh.red, state.red);
    keep_unraced(fresh.blue, state.blue);
    state = std::move(fresh);
    return true;
}
