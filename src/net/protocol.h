// The messages two computers exchange in a network race, and their bytes on
// the wire. Encoding and decoding are pure functions over bytes; decoding
// checks a packet's size, magic, version, type, length and every field before
// anything in it is believed, and names what was wrong.
//
// Wire layout, all numbers little-endian. Header, 16 bytes:
//   "DLAP" | version u8 | type u8 | payload length u16 | session u32 | sequence u32
// then exactly `payload length` bytes. Strings are a u8 length and that many
// bytes (UTF-8 without control characters; the build id printable ASCII).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/car.h"

constexpr uint8_t kProtocolVersion = 1;
// The data of an ENet connection request: a program that is not Dustlap
// connecting to the port is turned away before any packet of it is read.
constexpr uint32_t kConnectData = 0x50414c44;  // "DLAP"

constexpr size_t kHeaderBytes = 16;
constexpr size_t kMaxPayloadBytes = 65535;
constexpr size_t kMaxPacketBytes = kHeaderBytes + kMaxPayloadBytes;
// Inputs of at most this many steps travel in one packet (1.28 s of driving):
// a side that has not heard an acknowledgement for longer sends the oldest
// ones first, which are the ones the other side is waiting for.
constexpr size_t kMaxInputRun = 128;
constexpr size_t kMaxStateBlobBytes = kMaxPayloadBytes - 16;
constexpr size_t kMaxBuildIdBytes = 64;
constexpr size_t kMaxNameBytes = 64;
constexpr size_t kMaxTrackNameBytes = 64;
constexpr size_t kMaxDetailBytes = 240;
constexpr int32_t kMaxWorldScale = 4096;

// ENet channels: control messages arrive reliably and in order on one, inputs
// and keepalives unreliably (and unsequenced) on the other.
constexpr uint8_t kControlChannel = 0;
constexpr uint8_t kInputChannel = 1;
constexpr uint8_t kChannelCount = 2;

enum class MessageType : uint8_t {
    hello = 1,   // who this side is and, from the host, what race it offers
    accept,      // the other side's hello agrees with this side
    refuse,      // it does not; the reason follows, and the connection ends
    inputs,      // a run of per-step controls, and the acknowledgement of the other side's
    keepalive,   // nothing to say, but still here
    state_hash,  // the hash of the confirmed race state at a step
    host_state,  // the host's race state at a step, adopted after a hash mismatch
    goodbye,     // this side leaves
};
constexpr int kMessageTypeCount = 8;

// What was wrong with a packet that was refused.
enum class PacketFault : uint8_t {
    none,
    truncated,   // shorter than its header or than its header says
    oversized,   // longer than any packet, or a field longer than its limit
    foreign,     // not a Dustlap packet (magic, connection data)
    version,     // another version of the protocol
    type,        // no such message type
    length,      // more bytes than its header says
    malformed,   // a field out of range or not of its kind
    channel,     // a message on the other channel than its own
    session,     // from another session than this connection's
    replayed,    // a sequence number already seen
    stale,       // a sequence number too old to tell
    order,       // a gap in the reliable channel's sequence
    unexpected,  // a message this side does not take now
    flood,       // over the packets-per-second budget
};
constexpr int kPacketFaultCount = 15;

enum class RefuseReason : uint8_t {
    build = 1,  // different builds of the game
    rules,      // different race rules
    track,      // the joining side has no track file like the host's
    busy,       // the host already has a player
    protocol,   // different versions of the network protocol
    bad_hello,  // a hello that makes no sense (no track from the host, ...)
};

enum class GoodbyeReason : uint8_t {
    quit = 1,   // the program ends
    left_race,  // back to the menu
};

enum class NetRole : uint8_t { host = 1, join = 2 };

// The race rules both sides play by: the standard rules, or arcade rules with
// the cars knocking into each other. The version changes whenever the rules
// change what happens on the track.
constexpr uint8_t kRulesStandard = 1;
constexpr uint8_t kRulesArcade = 2;
constexpr uint16_t kRulesVersion = 1;
struct RuleSet {
    uint8_t id = kRulesStandard;
    uint16_t version = kRulesVersion;
};
bool operator==(const RuleSet& a, const RuleSet& b);
inline bool operator!=(const RuleSet& a, const RuleSet& b) {
    return !(a == b);
}
// "standard rules v1", "arcade rules v1"
std::string rule_set_text(const RuleSet& rules);

// What the host chose; the joining side races exactly this.
struct RaceChoice {
    int32_t laps = 0;  // 0: practice; a race 1..99
    bool flying_start = false;
    int32_t world_scale = 0;  // both sides place and size the cars at the host's scale
    std::string track_name;   // shown to the joining player
    uint64_t track_checksum = 0;
};

struct Hello {
    NetRole role = NetRole::join;
    RuleSet rules;
    std::string build_id;
    std::string name;   // the player's name, possibly empty
    RaceChoice choice;  // the host's race; zero from the joining side
};

struct Refusal {
    RefuseReason reason = RefuseReason::bad_hello;
    std::string detail;  // one line a player can read
};

// The sender's controls of steps first_step, first_step + 1, ...; ack is the
// first step of the receiver's inputs the sender has not had yet (it has all
// before it).
struct InputRun {
    uint32_t first_step = 0;
    uint32_t ack = 0;
    std::vector<Controls> controls;
};

struct StateHash {
    uint32_t step = 0;  // the state before this step ran
    uint64_t hash = 0;
};

// The race state is opaque here: the rollback session writes and reads it.
struct HostState {
    uint32_t step = 0;
    std::vector<uint8_t> blob;
};

// One message; only the fields of its type mean anything.
struct Message {
    MessageType type = MessageType::keepalive;
    uint32_t session = 0;
    uint32_t sequence = 0;  // per channel and direction, from 1
    Hello hello;
    Refusal refusal;
    InputRun inputs;
    StateHash state_hash;
    HostState host_state;
    GoodbyeReason goodbye = GoodbyeReason::quit;
};

// The packet's bytes; empty when a field is over its limit or not of its kind
// (a string with a control character, inputs past step 2^32), which the
// decoder would refuse.
std::vector<uint8_t> encode_message(const Message& m);
// Fills `out` (reset first) when the packet is well formed; otherwise says
// what was wrong and `out` must not be used.
PacketFault decode_message(const uint8_t* data, size_t size, Message& out);

uint8_t message_channel(MessageType type);
const char* message_type_name(MessageType type);
const char* packet_fault_name(PacketFault fault);

// Controls as four bits: accelerate, handbrake, left, right from the lowest.
uint8_t pack_controls(const Controls& c);
// False for a byte with other bits set.
bool unpack_controls(uint8_t bits, Controls& out);
bool same_controls(const Controls& a, const Controls& b);

// Whether the bytes may stand in a name, track name or reason: UTF-8 without
// control characters.
bool is_clean_text(const std::string& s);
