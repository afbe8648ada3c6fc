/*
 * Turns messages into packets and back, byte by byte and lowest byte first, so that neither struct
 * layout nor the machine's byte order shows on the wire. encode_message has write_payload fill one
 * Writer and puts the header in front with another; decode_message checks the header and passes
 * the rest to read_payload through a Reader. Writer and Reader carry a failure in their own state,
 * which is looked at when the payload is done. write_payload and read_payload must keep the same
 * fields in the same order.
 */
#include "net/protocol.h"

#include <cstring>
#include <limits>

#include "net/net_hash.h"

namespace {

constexpr unsigned char kMagic[4] = {'D', 'L', 'A', 'P'};
// Bit 0 of the hello's flags byte. read_hello refuses the other bits, so a new flag has to be let
// through there too.
constexpr uint8_t kFlyingStartFlag = 1;

// Fixed part of each payload.
constexpr size_t kHelloMinBytes = 19;
// First step 4, acknowledgement 4, count 1; the controls follow, one byte each.
constexpr size_t kInputsFixedBytes = 9;
constexpr size_t kStateHashBytes = 12;
// Step 4, blob hash 8, blob size 4; the blob follows.
constexpr size_t kHostStateFixedBytes = 16;

// Collects bytes and notes in ok whether something could not be written. Bytes from before the
// failure stay, so the content counts only while ok is true.
struct Writer {
    std::vector<uint8_t> bytes;
    bool ok = true;
    // The low `n` bytes of v, lowest first.
    void le(uint64_t v, int n) {
        // le(0x0102, 2) appends 02, then 01.
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) { le(v, 2); }
    void u32(uint32_t v) { le(v, 4); }
    void u64(uint64_t v) { le(v, 8); }
    void raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    // One length byte, then the text without a terminator, so a limit must not be over 255. Text
    // that is too long fails the message instead of being cut, which could split a UTF-8
    // character.
    void str(const std::string& s, size_t limit) {
        if (s.size() > limit) {
            ok = false;
            return;
        }
        u8(static_cast<uint8_t>(s.size()));
        raw(s.data(), s.size());
    }
};

// Walks over bytes it does not own, so they must outlive it. Once a fault is set, the reads give 0
// or an empty string and the position stands still; callers can therefore read field after field
// and look at the fault afterwards.
struct Reader {
    const uint8_t* p;
    size_t size;
    size_t at = 0;
    PacketFault fault = PacketFault::none;

    // Checks that n bytes are left but does not move on; that is the caller's part. As long as the
    // position stays within size, the subtraction cannot wrap, while a sum of position and n
    // could.
    bool take(size_t n) {
        if (fault != PacketFault::none) return false;
        if (size - at < n) {
            fault = PacketFault::truncated;
            return false;
        }
        return true;
    }
    // n bytes, lowest first; 0 when they are not there.
    uint64_t le(int n) {
        if (!take(static_cast<size_t>(n))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[at++]) << (8 * i);
        return v;
    }
    uint8_t u8() { return static_cast<uint8_t>(le(1)); }
    uint16_t u16() { return static_cast<uint16_t>(le(2)); }
    uint32_t u32() { return static_cast<uint32_t>(le(4)); }
    uint64_t u64() { return le(8); }
    std::string str(size_t limit) {
        size_t n = u8();
        if (fault != PacketFault::none) return {};
        if (n > limit) {
            fault = PacketFault::oversized;
            return {};
        }
        if (!take(n)) return {};
        std::string s(reinterpret_cast<const char*>(p + at), n);
        at += n;
        return s;
    }
    size_t left() const { return size - at; }
    // Keeps an earlier fault, so that a field that reads as 0 after a truncation is not reported
    // as malformed instead.
    void bad() {
        if (fault == PacketFault::none) fault = PacketFault::malformed;
    }
};

// Printable ASCII without the space; an empty id passes.
bool is_build_id_text(const std::string& s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

// Guards the casts to MessageType: 0 and numbers past the count are refused.
bool known_type(uint8_t t) {
    return t >= 1 && t <= kMessageTypeCount;
}

// The choice and rules fields in their wire form.
uint8_t choice_flags(const RaceChoice& c) {
    return c.flying_start ? kFlyingStartFlag : 0;
}

void write_payload(Writer& w, const Message& m) {
    switch (m.type) {
        case MessageType::hello: {
            const Hello& h = m.hello;
            const RaceChoice& c = h.choice;
            // Checked before the casts below, which would change such values silently: 256 laps
            // would go out as 0, a world scale of -1 as 65535.
            if (!is_build_id_text(h.build_id) || !is_clean_text(h.name) || !is_clean_text(c.track_name) || c.laps < 0 ||
                c.laps > 99 || c.world_scale < 0 || c.world_scale > kMaxWorldScale) {
                w.ok = false;
                return;
            }
            w.u8(static_cast<uint8_t>(h.role));
            w.u8(h.rules.id);
            w.u16(h.rules.version);
            w.str(h.build_id, kMaxBuildIdBytes);
            w.str(h.name, kMaxNameBytes);
            w.u8(static_cast<uint8_t>(c.laps));
            w.u8(choice_flags(c));
            w.u16(static_cast<uint16_t>(c.world_scale));
            w.u64(c.track_checksum);
            w.str(c.track_name, kMaxTrackNameBytes);
            break;
        }
        case MessageType::refuse:
            if (!is_clean_text(m.refusal.detail)) {
                w.ok = false;
                return;
            }
            w.u8(static_cast<uint8_t>(m.refusal.reason));
            w.str(m.refusal.detail, kMaxDetailBytes);
            break;
        case MessageType::inputs: {
            const InputRun& r = m.inputs;
            // The count travels in one byte, and first_step plus the count must stay within 32
            // bits: from step 4294967290 a run of 5 still fits, one of 6 does not.
            if (r.controls.size() > kMaxInputRun ||
                r.controls.size() > std::numeric_limits<uint32_t>::max() - static_cast<uint64_t>(r.first_step)) {
                w.ok = false;
                return;
            }
            w.u32(r.first_step);
            w.u32(r.ack);
            w.u8(static_cast<uint8_t>(r.controls.size()));
            for (const Controls& c : r.controls) w.u8(pack_controls(c));
            break;
        }
        case MessageType::state_hash:
            w.u32(m.state_hash.step);
            w.u64(m.state_hash.hash);
            break;
        case MessageType::host_state: {
            const std::vector<uint8_t>& blob = m.host_state.blob;
            if (blob.size() > kMaxStateBlobBytes) {
                w.ok = false;
                return;
            }
            w.u32(m.host_state.step);
            // Worked out from the blob here, not kept in the message; read_payload works it out
            // again and compares.
            w.u64(hash_of(blob.data(), blob.size()));
            w.u32(static_cast<uint32_t>(blob.size()));
            w.raw(blob.data(), blob.size());
            break;
        }
        case MessageType::goodbye:
            w.u8(static_cast<uint8_t>(m.goodbye));
            break;
        case MessageType::accept:
        case MessageType::keepalive:
            break;
    }
}

void read_hello(Reader& r, Hello& h) {
    // The 19 bytes are role 1, rules id 1, rules version 2, laps 1, flags 1, world scale 2,
    // checksum 8 and one length byte for each of the three texts. The texts' own bytes are checked
    // as they are read.
    if (r.left() < kHelloMinBytes) {
        r.fault = PacketFault::truncated;
        return;
    }
    uint8_t role = r.u8();
    if (role != static_cast<uint8_t>(NetRole::host) && role != static_cast<uint8_t>(NetRole::join)) r.bad();
    // The cast is made for a bad role as well, so h counts only if the reader has no fault at the
    // end.
    h.role = static_cast<NetRole>(role);
    h.rules.id = r.u8();
    if (h.rules.id != kRulesStandard && h.rules.id != kRulesArcade) r.bad();
    h.rules.version = r.u16();
    h.build_id = r.str(kMaxBuildIdBytes);
    if (!is_build_id_text(h.build_id)) r.bad();
    h.name = r.str(kMaxNameBytes);
    if (!is_clean_text(h.name)) r.bad();
    RaceChoice& c = h.choice;
    c.laps = r.u8();
    if (c.laps > 99) r.bad();
    uint8_t flags = r.u8();
    if (flags & ~kFlyingStartFlag) r.bad();
    c.flying_start = (flags & kFlyingStartFlag) != 0;
    c.world_scale = r.u16();
    if (c.world_scale > kMaxWorldScale) r.bad();
    c.track_checksum = r.u64();
    c.track_name = r.str(kMaxTrackNameBytes);
    if (!is_clean_text(c.track_name)) r.bad();
}

// Expects the reader at the payload's first byte and the packet to end with the payload, which
// decode_message has checked. The verdict is left in r.fault.
void read_payload(Reader& r, Message& m) {
    switch (m.type) {
        case MessageType::hello:
            read_hello(r, m.hello);
            break;
        case MessageType::refuse: {
            uint8_t reason = r.u8();
            // A range test: a reason numbered outside build to bad_hello is refused, so a new one
            // has to lie between them or the test must change.
            if (reason < static_cast<uint8_t>(RefuseReason::build) ||
                reason > static_cast<uint8_t>(RefuseReason::bad_hello))
                r.bad();
            m.refusal.reason = static_cast<RefuseReason>(reason);
            m.refusal.detail = r.str(kMaxDetailBytes);
            if (!is_clean_text(m.refusal.detail)) r.bad();
            break;
        }
        case MessageType::inputs: {
            if (r.left() < kInputsFixedBytes) {
                r.fault = PacketFault::truncated;
                return;
            }
            InputRun& run = m.inputs;
            run.first_step = r.u32();
            run.ack = r.u32();
            size_t n = r.u8();
            if (n > kMaxInputRun) {
                r.fault = PacketFault::oversized;
                return;
            }
            if (n > std::numeric_limits<uint32_t>::max() - static_cast<uint64_t>(run.first_step)) r.bad();
            // Also false when the step check above has just marked the run bad; the controls then
            // stay empty.
            if (!r.take(n)) return;
            run.controls.resize(n);
            // A byte that does not unpack marks the run bad, and the reads after it give 0, which
            // unpacks as nothing pressed.
            for (size_t i = 0; i < n; ++i)
                if (!unpack_controls(r.u8(), run.controls[i])) r.bad();
            break;
        }
        case MessageType::state_hash:
            if (r.left() < kStateHashBytes) {
                r.fault = PacketFault::truncated;
                return;
            }
            m.state_hash.step = r.u32();
            m.state_hash.hash = r.u64();
            break;
        case MessageType::host_state: {
            if (r.left() < kHostStateFixedBytes) {
                r.fault = PacketFault::truncated;
                return;
            }
            m.host_state.step = r.u32();
            uint64_t hash = r.u64();
            uint32_t n = r.u32();
            if (n > kMaxStateBlobBytes) {
                r.fault = PacketFault::oversized;
                return;
            }
            // The size has by now been held against both the limit and the bytes at hand, so a
            // false size does not lead to a large allocation.
            if (!r.take(n)) return;
            m.host_state.blob.assign(r.p + r.at, r.p + r.at + n);
            r.at += n;
            // Comes before the hash, so a packet with extra bytes is reported by its length and no
            // hash is worked out for it.
            if (r.left() != 0) {
                r.fault = PacketFault::length;
                return;
            }
            if (hash_of(m.host_state.blob.data(), m.host_state.blob.size()) != hash) r.bad();
            break;
        }
        case MessageType::goodbye: {
            uint8_t reason = r.u8();
            if (reason != static_cast<uint8_t>(GoodbyeReason::quit) &&
                reason != static_cast<uint8_t>(GoodbyeReason::left_race))
                r.bad();
            m.goodbye = static_cast<GoodbyeReason>(reason);
            break;
        }
        case MessageType::accept:
        case MessageType::keepalive:
            break;
    }
    // Bytes left over are a fault too, so a field added at the end of a payload is refused by a
    // reader that does not know it.
    if (r.fault == PacketFault::none && r.left() != 0) r.fault = PacketFault::length;
}

}  // namespace

bool operator==(const RuleSet& a, const RuleSet& b) {
    return a.id == b.id && a.version == b.version;
}

// Version 2 of the standard rules gives "standard rules v2"; an id not known here still gives a
// text.
std::string rule_set_text(const RuleSet& rules) {
    const char* name = rules.id == kRulesStandard ? "standard" : rules.id == kRulesArcade ? "arcade" : "unknown";
    return std::string(name) + " rules v" + std::to_string(rules.version);
}

// An empty result means the message cannot be sent: an unknown type, sequence number 0, or a
// payload with a value out of range or too long. The payload is built first because the header
// carries its length, in 16 bits, so kMaxPayloadBytes must not be over 65535.
std::vector<uint8_t> encode_message(const Message& m) {
    if (!known_type(static_cast<uint8_t>(m.type)) || m.sequence == 0) return {};
    Writer payload;
    write_payload(payload, m);
    if (!payload.ok || payload.bytes.size() > kMaxPayloadBytes) return {};
    Writer w;
    // The header comes to 4 + 1 + 1 + 2 + 4 + 4 = 16 bytes, which kHeaderBytes has to match for
    // decode_message.
    w.raw(kMagic, sizeof kMagic);
    w.u8(kProtocolVersion);
    w.u8(static_cast<uint8_t>(m.type));
    w.u16(static_cast<uint16_t>(payload.bytes.size()));
    w.u32(m.session);
    w.u32(m.sequence);
    w.raw(payload.bytes.data(), payload.bytes.size());
    // bytes is a member of w, so without the move it would be copied.
    return std::move(w.bytes);
}

// Resets out, then fills it as the reading goes on: with a result other than none it may hold half
// a message and must not be used.
PacketFault decode_message(const uint8_t* data, size_t size, Message& out) {
    out = Message{};
    // Fewer than 4 bytes cannot show whose packet it is, so they count as truncated, not foreign.
    if (size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) != 0) return PacketFault::foreign;
    if (size < kHeaderBytes) return PacketFault::truncated;
    if (size > kMaxPacketBytes) return PacketFault::oversized;
    Reader r{data, size};
    r.at = sizeof kMagic;
    // Comes before the other fields, as another protocol version may lay them out differently.
    if (r.u8() != kProtocolVersion) return PacketFault::version;
    uint8_t type = r.u8();
    if (!known_type(type)) return PacketFault::type;
    size_t length = r.u16();
    out.type = static_cast<MessageType>(type);
    out.session = r.u32();
    out.sequence = r.u32();
    // The length must match exactly: with a payload of 12 after 16 header bytes, 28 bytes pass, 27
    // are truncated and 29 have the wrong length.
    if (kHeaderBytes + length > size) return PacketFault::truncated;
    if (kHeaderBytes + length < size) return PacketFault::length;
    // The receive gate's counters start at 0 for "nothing seen yet", so a message may not carry
    // that number.
    if (out.sequence == 0) return PacketFault::malformed;
    read_payload(r, out);
    return r.fault;
}

// Senders must use this channel, as admit_message refuses a message on another. It lets the input
// channel have gaps and late packets, while the control channel's numbers must follow each other
// without a gap.
uint8_t message_channel(MessageType type) {
    return type == MessageType::inputs || type == MessageType::keepalive ? kInputChannel : kControlChannel;
}

// Without a default label, a compiler that checks switches can point out a type that was added but
// not named here.
const char* message_type_name(MessageType type) {
    switch (type) {
        case MessageType::hello:
            return "hello";
        case MessageType::accept:
            return "accept";
        case MessageType::refuse:
            return "refuse";
        case MessageType::inputs:
            return "inputs";
        case MessageType::keepalive:
            return "keepalive";
        case MessageType::state_hash:
            return "state hash";
        case MessageType::host_state:
            return "host state";
        case MessageType::goodbye:
            return "goodbye";
    }
    return "unknown";
}

const char* packet_fault_name(PacketFault fault) {
    switch (fault) {
        case PacketFault::none:
            return "none";
        case PacketFault::truncated:
            return "truncated";
        case PacketFault::oversized:
            return "oversized";
        case PacketFault::foreign:
            return "foreign";
        case PacketFault::version:
            return "other version";
        case PacketFault::type:
            return "unknown type";
        case PacketFault::length:
            return "wrong length";
        case PacketFault::malformed:
            return "malformed";
        case PacketFault::channel:
            return "wrong channel";
        case PacketFault::session:
            return "other session";
        case PacketFault::replayed:
            return "replayed";
        case PacketFault::stale:
            return "too old";
        case PacketFault::order:
            return "out of order";
        case PacketFault::unexpected:
            return "unexpected";
        case PacketFault::flood:
            return "flood";
    }
    return "unknown";
}

// Accelerate and left together give 1 + 4 = 5. unpack_controls reads the same bits, so the two
// have to change together.
uint8_t pack_controls(const Controls& c) {
    return static_cast<uint8_t>((c.accelerate ? 1 : 0) | (c.handbrake ? 2 : 0) | (c.left ? 4 : 0) | (c.right ? 8 : 0));
}

// With one of the upper four bits set it fails and leaves out untouched.
bool unpack_controls(uint8_t bits, Controls& out) {
    if (bits & 0xf0) return false;
    out.accelerate = bits & 1;
    out.handbrake = (bits >> 1) & 1;
    out.left = (bits >> 2) & 1;
    out.right = (bits >> 3) & 1;
    return true;
}

// Compares the packed bytes, so a control that pack_controls leaves out would not count as a
// difference.
bool same_controls(const Controls& a, const Controls& b) {
    return pack_controls(a) == pack_controls(b);
}

// True for well-formed UTF-8 without control characters; an empty string passes. For the bytes C3
// A9 the lead byte gives 3, and 3 * 64 + 41 = 233 is U+00E9. Writing and reading both use it, so
// text that passes here on the way out passes on the way in.
bool is_clean_text(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII, so the
        // check after the loop needs no overlong case for two bytes.
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1fu;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0fu;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // Must come before the loop, which reads up to p[i + len - 1].
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = p[i + k];
            if ((cc & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3fu);
        }
        // Overlong forms, surrogates, beyond U+10FFFF, and C1 controls.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ||
            (cp >= 0x80 && cp < 0xa0))
            return false;
        i += len;
    }
    return true;
}
