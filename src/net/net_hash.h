// A 64-bit hash for telling apart things that should be equal on two
// computers: track files, state blobs, the race state. It guards against
// accidents (another version of a file, a simulation that drifted), not
// against someone forging a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Feeds bytes in; the same bytes in the same order give the same value on
// every machine (no dependence on word size or byte order).
struct Hash64 {
    uint64_t state = 0xcbf29ce484222325ull;  // FNV-1a offset basis
};

void hash_bytes(Hash64& h, const void* data, size_t size);
// Little-endian bytes of the value, so the hash does not depend on the host.
void hash_u64(Hash64& h, uint64_t value);
// The bit pattern of the double: two equal simulations hash equal, and a
// difference in the last bit shows.
void hash_double(Hash64& h, double value);
// FNV-1a alone spreads changes in the last bytes poorly; the final mix makes
// every input bit reach every output bit.
uint64_t hash_value(const Hash64& h);

uint64_t hash_of(const void* data, size_t size);

// The checksum of a whole file's bytes. False when it cannot be read (not a
// plain file, unreadable).
bool file_checksum(const std::string& path, uint64_t& out);
