/*
 * Reads the option values strictly by hand: digits go through one bounded reader, and each parser
 * fills its result after the whole text has passed, so a refused text leaves the caller's struct
 * as it was.
 */
#include "net/net_options.h"

#include <cstring>

namespace {

// Digits only (at least one, at most nine), into value.
bool read_number(const char*& p, uint32_t& value) {
    value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        // Nine digits reach 999999999, which fits in 32 bits, so the sum below cannot wrap;
        // leading zeros count too.
        if (++digits > 9) return false;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    return digits > 0;
}

}  // namespace

uint16_t parse_net_port(const char* text) {
    if (!text) return 0;
    const char* p = text;
    uint32_t v = 0;
    if (!read_number(p, v) || *p != '\0' || v < 1 || v > 65535) return 0;
    return static_cast<uint16_t>(v);
}

bool parse_join_address(const char* text, JoinAddress& out) {
    if (!text) return false;
    const char* colon = std::strchr(text, ':');
    JoinAddress a;
    if (colon) {
        if (std::strchr(colon + 1, ':')) return false;
        a.host.assign(text, static_cast<size_t>(colon - text));
        a.port = parse_net_port(colon + 1);
        if (a.port == 0) return false;
    } else {
        a.host = text;
    }
    if (a.host.empty()) return false;
    for (char ch : a.host) {
        // Where plain char is signed, a byte such as 0xc3 would be negative and fail the space
        // test below.
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    out = a;
    return true;
}

bool parse_net_sim(const char* text, NetSimSettings& out) {
    if (!text) return false;
    const char* p = text;
    uint32_t v[3] = {0, 0, 0};
    int n = 0;
    for (;;) {
        if (!read_number(p, v[n])) return false;
        ++n;
        if (*p == '\0') break;
        // Refusing a comma after the third number also keeps v[n] inside its array.
        if (*p != ',' || n == 3) return false;
        ++p;
    }
    if (v[0] > kMaxNetSimDelayMs || v[1] > kMaxNetSimDelayMs || v[2] > 100) return false;
    out.delay_ms = v[0];
    out.jitter_ms = v[1];
    out.loss_percent = v[2];
    return true;
}
