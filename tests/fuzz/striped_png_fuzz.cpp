// Track pictures in strips, as any file in their place may be: the decoder
// hands over every row at most once and inside the picture, takes what it
// takes in the same way on one thread and on several, and a picture it calls
// whole is one libpng (the game's own libpng path) reads to the same pixels,
// its transparent colour included.
//
// The mutator keeps inputs well-formed enough to get past the checksums: it
// mutates a chunk's data and puts its length and checksum right, mutates the
// filtered rows inside a strip and compresses them again with the picture's
// checksum made to match, cuts, moves, doubles or adds chunks, and now and
// then changes bytes without repairing anything.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/striped_png.h"
#include "fuzz_support.h"
#include "render/png_strips.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size) __attribute__((weak));

namespace {

struct Result {
    StripedDecode outcome = StripedDecode::failed;
    bool keyed = false;
    uint8_t key[3] = {0, 0, 0};
    std::vector<uint8_t> rgb;
};

constexpr uint64_t kMaxPixels = uint64_t(1) << 22;  // what a header may claim is not worth the memory

Result decode(const uint8_t* data, size_t size, unsigned threads) {
    Result r;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> given;
    StripedSink sink;
    sink.transparent = [&](const uint8_t rgb[3]) {
        FUZZ_CHECK(!r.keyed && width == 0, "the transparent colour came twice or after the rows began");
        r.keyed = true;
        std::copy(rgb, rgb + 3, r.key);
        return true;
    };
    sink.begin = [&](uint32_t w, uint32_t h) {
        FUZZ_CHECK(w > 0 && h > 0, "empty picture %ux%u", w, h);
        if (uint64_t(w) * h > kMaxPixels) return false;
        width = w, height = h;
        r.rgb.assign(size_t(w) * h * 3, 0);
        given.assign(h, 0);
        return true;
    };
    sink.strip = [&](uint32_t y0, uint32_t rows, const uint8_t* rgb, size_t pitch) {
        FUZZ_CHECK(rows > 0 && uint64_t(y0) + rows <= height, "rows %u+%u of %u", y0, rows, height);
        FUZZ_CHECK(pitch >= size_t(width) * 3, "pitch %zu", pitch);
        for (uint32_t k = 0; k < rows; ++k) {
            FUZZ_CHECK(!given[y0 + k], "row %u twice", y0 + k);
            given[y0 + k] = 1;
            std::memcpy(&r.rgb[size_t(y0 + k) * width * 3], rgb + k * pitch, size_t(width) * 3);
        }
        return true;
    };
    r.outcome = decode_striped_png(data, size, threads, sink);
    if (r.outcome == StripedDecode::decoded)
        for (uint32_t y = 0; y < height; ++y) FUZZ_CHECK(given[y], "row %u missing", y);
    return r;
}

// What the striped decode's rows become for the game: RGBA with the
// transparent colour's pixels at alpha 0 when it has one, else RGB.
std::vector<uint8_t> as_game_rows(const Result& r) {
    if (!r.keyed) return r.rgb;
    std::vector<uint8_t> rgba(r.rgb.size() / 3 * 4);
    for (size_t i = 0, o = 0; i < r.rgb.size(); i += 3, o += 4) {
        std::memcpy(&rgba[o], &r.rgb[i], 3);
        rgba[o + 3] = std::equal(r.key, r.key + 3, &r.rgb[i]) ? 0 : 255;
    }
    return rgba;
}

// --- the mutator -------------------------------------------------------------

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (24 - 8 * k)));
}

struct Chunk {
    std::string type;  // four bytes
    std::vector<uint8_t> data;
};

// The chunks of a PNG, as far as they are whole; false when it does not start as one.
bool split(const uint8_t* d, size_t n, std::vector<Chunk>& out) {
    if (n < 8 || std::memcmp(d, kSignature, 8) != 0) return false;
    for (size_t at = 8; n - at >= 12;) {
        const uint32_t bytes = get32(d + at);
        if (bytes > n - at - 12) break;
        out.push_back(Chunk{std::string(reinterpret_cast<const char*>(d + at + 4), 4),
                            std::vector<uint8_t>(d + at + 8, d + at + 8 + bytes)});
        at += size_t(bytes) + 12;
    }
    return true;
}

// The chunks with their lengths and checksums right.
std::vector<uint8_t> join(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    for (const Chunk& c : chunks) {
        put32(out, uint32_t(c.data.size()));
        const size_t at = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        put32(out, uint32_t(crc32(0, out.data() + at, uInt(c.data.size() + 4))));
    }
    return out;
}

// Bytes of a raw deflate stream inflated, at most `limit`; false when damaged.
bool inflate_raw(const std::vector<uint8_t>& in, size_t skip, size_t drop, size_t limit, std::vector<uint8_t>& out) {
    if (in.size() < skip + drop) return false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.assign(limit, 0);
    z.next_in = const_cast<Bytef*>(in.data() + skip);
    z.avail_in = uInt(in.size() - skip - drop);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int ret = Z_OK;
    while (ret == Z_OK && z.avail_out > 0) ret = inflate(&z, Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return ret == Z_OK || ret == Z_BUF_ERROR || ret == Z_STREAM_END;
}

bool deflate_raw(const std::vector<uint8_t>& in, bool last, std::vector<uint8_t>& out) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.assign(deflateBound(&z, uLong(in.size())) + 16, 0);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int ret = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return ret == (last ? Z_STREAM_END : Z_OK);
}

size_t mutate_bytes(std::vector<uint8_t>& bytes, size_t max) {
    const size_t n = bytes.size();
    bytes.resize(std::max(max, n) + 1);
    const size_t m = LLVMFuzzerMutate(bytes.data(), n, std::max<size_t>(max, 1));
    bytes.resize(m);
    return m;
}

// The filtered rows of one strip mutated and compressed again; the last
// strip's checksum over all strips made to match.
bool mutate_strip_rows(std::vector<Chunk>& chunks, std::mt19937& rng) {
    std::vector<size_t> idat;
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == "IDAT") idat.push_back(i);
    if (idat.empty()) return false;
    std::vector<std::vector<uint8_t>> rows(idat.size());
    for (size_t s = 0; s < idat.size(); ++s) {
        const bool first = s == 0, last = s + 1 == idat.size();
        if (!inflate_raw(chunks[idat[s]].data, first ? 2 : 0, last ? 4 : 0, 1 << 20, rows[s])) return false;
    }
    const size_t s = rng() % idat.size();
    if (rows[s].empty()) return false;
    switch (rng() % 3) {
        case 0:  // a filter type, or what stands where one is
            rows[s][rng() % rows[s].size()] = uint8_t(rng() % 6);
            break;
        case 1:
            rows[s][rng() % rows[s].size()] ^= uint8_t(1u << (rng() % 8));
            break;
        default:
            mutate_bytes(rows[s], rows[s].size() + 8);
            break;
    }
    uLong adler = adler32(0, nullptr, 0);
    for (const auto& r : rows) adler = adler32(adler, r.data(), uInt(r.size()));
    std::vector<uint8_t> packed;
    const bool last = s + 1 == idat.size();
    if (!deflate_raw(rows[s], last, packed)) return false;
    std::vector<uint8_t>& data = chunks[idat[s]].data;
    std::vector<uint8_t> rebuilt;
    if (s == 0) rebuilt.assign(data.begin(), data.begin() + std::min<long>(2, long(data.size())));
    rebuilt.insert(rebuilt.end(), packed.begin(), packed.end());
    if (last) put32(rebuilt, uint32_t(adler));
    data = rebuilt;
    if (!last) {
        // the picture's checksum sits at the end of the last strip
        std::vector<uint8_t>& tail = chunks[idat.back()].data;
        if (tail.size() >= 4) {
            tail.resize(tail.size() - 4);
            put32(tail, uint32_t(adler));
        }
    }
    return true;
}

size_t mutate(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Chunk> chunks;
    if (!split(data, size, chunks) || chunks.empty() || rng() % 8 == 0) return LLVMFuzzerMutate(data, size, max_size);
    const size_t pick = rng() % chunks.size();
    switch (rng() % 7) {
        case 0:
        case 1:
            mutate_bytes(chunks[pick].data, chunks[pick].data.size() + 16);
            break;
        case 2:
            if (!mutate_strip_rows(chunks, rng)) return LLVMFuzzerMutate(data, size, max_size);
            break;
        case 3: {  // a chunk cut short, as a strip missing its last bytes
            std::vector<uint8_t>& d = chunks[pick].data;
            d.resize(d.size() - std::min<size_t>(d.size(), 1 + rng() % 4));
            break;
        }
        case 4:  // a chunk gone, doubled, or moved one place on
            if (rng() % 3 == 0)
                chunks.erase(chunks.begin() + long(pick));
            else if (rng() % 2 == 0)
                chunks.insert(chunks.begin() + long(pick), chunks[pick]);
            else if (pick + 1 < chunks.size())
                std::swap(chunks[pick], chunks[pick + 1]);
            break;
        case 5: {  // a chunk more: a transparent colour, a palette, text, or anything
            static const char* const kinds[] = {"tRNS", "tRNS", "PLTE", "tEXt", "IDAT", "dlST", "zzzz", "IEND"};
            Chunk c{kinds[rng() % 8], {}};
            const size_t bytes = c.type == "tRNS" && rng() % 2 ? 6 : rng() % 12;
            for (size_t k = 0; k < bytes; ++k) c.data.push_back(uint8_t(rng() % 4 == 0 ? rng() : rng() % 3));
            chunks.insert(chunks.begin() + long(pick), c);
            break;
        }
        default: {  // a header field: size, depth, colour type, or the rows per strip
            for (Chunk& c : chunks)
                if ((c.type == "IHDR" || c.type == "dlST") && !c.data.empty()) {
                    uint8_t& b = c.data[rng() % c.data.size()];
                    b = rng() % 2 ? uint8_t(b + int(rng() % 5) - 2) : uint8_t(rng());
                    break;
                }
            break;
        }
    }
    const std::vector<uint8_t> out = join(chunks);
    if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    if (!LLVMFuzzerMutate) return size;  // replayed without libFuzzer: never called
    return mutate(data, size, max_size, seed);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Result one = decode(data, size, 1);
    const Result four = decode(data, size, 4);
    FUZZ_CHECK(one.outcome == four.outcome, "one thread and four disagree");
    if (one.outcome != StripedDecode::decoded) return 0;
    FUZZ_CHECK(one.rgb == four.rgb && one.keyed == four.keyed, "one thread and four give different rows");

    // The game's libpng path reads the same file to the same pixels.
    static const std::string path = fuzz::work_dir() + "/picture.png";
    FUZZ_CHECK(fuzz::write_file(path, data, size), "cannot write the picture");
    PngLayout layout;
    std::vector<uint8_t> by_libpng;
    PngStripSink sink;
    sink.begin = [&](const PngLayout& l) {
        layout = l;
        by_libpng.assign(l.row_bytes() * l.height, 0);
        return true;
    };
    sink.strip = [&](uint32_t y0, uint32_t rows, const unsigned char* px, size_t pitch) {
        for (uint32_t k = 0; k < rows; ++k)
            std::memcpy(&by_libpng[(y0 + k) * layout.row_bytes()], px + k * pitch, layout.row_bytes());
        return true;
    };
    FUZZ_CHECK(decode_png_with_libpng(path, 64, sink), "libpng refuses a picture decoded in strips");
    FUZZ_CHECK(layout.alpha == one.keyed, "libpng %s transparency", layout.alpha ? "finds" : "finds no");
    FUZZ_CHECK(by_libpng == as_game_rows(one), "libpng reads other pixels");
    return 0;
}
