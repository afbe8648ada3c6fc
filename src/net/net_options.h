// The command line's network options, read as values: "-host[=PORT]",
// "-join=HOST[:PORT]" and "-net-sim=DELAY_MS[,JITTER_MS[,LOSS_PERCENT]]".
#pragma once

#include <cstdint>
#include <string>

#include "net/net_sim.h"

// UDP port a host listens on when none is given (forward this one on a
// router to host over the internet).
constexpr uint16_t kDefaultNetPort = 28460;

// Limits for -net-sim: no network worth racing over is slower than this.
constexpr uint32_t kMaxNetSimDelayMs = 5000;

// A port 1..65535 in base 10, nothing else; 0 when the text is not one.
uint16_t parse_net_port(const char* text);

struct JoinAddress {
    std::string host;  // a name or a dotted IPv4 address
    uint16_t port = kDefaultNetPort;
};
// "HOST" or "HOST:PORT"; false for an empty host, a bad port or more than
// one colon (ENet speaks IPv4 only).
bool parse_join_address(const char* text, JoinAddress& out);

// "DELAY_MS[,JITTER_MS[,LOSS_PERCENT]]": base-10 numbers, delay and jitter
// 0..kMaxNetSimDelayMs, loss 0..100. False for anything else.
bool parse_net_sim(const char* text, NetSimSettings& out);
