/*
 * Hashes bytes with FNV-1a, and numbers by first turning them into a fixed byte order. Hash64
 * carries the running state, so feeding data in pieces equals feeding it whole; hash_value mixes a
 * copy and leaves the state open for more.
 */
#include "net/net_hash.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/regular_file.h"

void hash_bytes(Hash64& h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t s = h.state;
    for (size_t i = 0; i < size; ++i) {
        s ^= p[i];
        s *= 0x100000001b3ull;  // FNV-1a prime
    }
    h.state = s;
}

void hash_u64(Hash64& h, uint64_t value) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(value >> (8 * i));
    hash_bytes(h, b, sizeof b);
}

void hash_double(Hash64& h, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Works on bits, not on numeric equality: 0.0 and -0.0 compare equal but hash differently.
    hash_u64(h, bits);
}

uint64_t hash_value(const Hash64& h) {
    // splitmix64's finaliser
    uint64_t z = h.state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t hash_of(const void* data, size_t size) {
    Hash64 h;
    hash_bytes(h, data, size);
    return hash_value(h);
}

// Writes out only on success. A read interrupted by a signal is tried again; any other error fails
// the whole checksum rather than returning that of a partial file.
bool file_checksum(const std::string& path, uint64_t& out) {
    int fd = open_regular_file(path);
    if (fd < 0) return false;
    Hash64 h;
    unsigned char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        hash_bytes(h, buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (ok) out = hash_value(h);
    return ok;
}
