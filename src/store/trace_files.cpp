/*
 * Writes and reads ghost traces: an 8-byte header, substeps then sample count, followed by the
 * CarState samples as raw memory. Writing replaces the whole file. Reading goes through
 * open_trace, which only decodes the header, and then read_trace, which checks it against the
 * limits and the file size before allocating.
 */
#include "store/trace_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "base/regular_file.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "trace files are little-endian and written as laid out in memory");

namespace {

void put_u32(unsigned char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get_u32(const unsigned char* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

}  // namespace

bool write_trace(const std::string& path, const std::vector<CarState>& samples, int32_t substeps) {
    if (samples.size() > kTraceMaxSamples) return false;  // could never be read back
    unsigned char header[8];
    // Substeps below 1 are stored as 1, because read_trace rejects a header with 0.
    put_u32(header, substeps < 1 ? 1u : static_cast<uint32_t>(substeps));
    put_u32(header + 4, static_cast<uint32_t>(samples.size()));
    // Changing the size of CarState makes older files with samples fail the size check in
    // read_trace; reordering its fields would go unnoticed.
    return replace_file_atomic(path, header, sizeof header, samples.data(), samples.size() * sizeof(CarState));
}

// The caller must close the returned file, which stands at the first sample; the header values are
// still unchecked.
std::FILE* open_trace(const std::string& path, TraceHeader& header) {
    std::FILE* f = fopen_regular_file(path, "rb");
    if (!f) return nullptr;
    unsigned char bytes[8];
    if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) {
        std::fclose(f);
        return nullptr;
    }
    header.substeps = get_u32(bytes);
    header.count = get_u32(bytes + 4);
    return f;
}

bool read_trace(const std::string& path, std::vector<CarState>& samples, int32_t* substeps) {
    samples.clear();
    // Set up front, so every failing return leaves 1 here.
    if (substeps) *substeps = 1;
    TraceHeader header;
    std::FILE* f = open_trace(path, header);
    if (!f) return false;
    struct stat st {};
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    uint32_t steps = header.substeps;
    uint32_t count = header.count;
    ok = ok && steps >= 1 && steps <= kTraceMaxSubsteps && count <= kTraceMaxSamples;
    // The size must match the announced count exactly, so a damaged header
    // cannot make us allocate for samples that are not there.
    ok = ok && static_cast<uint64_t>(st.st_size) == 8 + uint64_t(count) * sizeof(CarState);
    if (ok) {
        samples.resize(count);
        ok = std::fread(samples.data(), sizeof(CarState), count, f) == count;
    }
    std::fclose(f);
    if (!ok) {
        // A short read may have filled part of the samples, so none are kept.
        samples.clear();
        samples.shrink_to_fit();
        return false;
    }
    if (substeps) *substeps = static_cast<int32_t>(steps);
    return true;
}
