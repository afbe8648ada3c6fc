#include "base/striped_png.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "base/parallel_for.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr char kStripChunk[5] = "dlST";
// Beyond these the file is left to the ordinary reader, which has limits of
// its own; they only keep a made-up header from asking for absurd buffers.
constexpr size_t kMaxFileBytes = size_t(1) << 30;
constexpr size_t kMaxStripBytes = size_t(256) << 20;
// What libpng (as Debian builds it) refuses outright, which this reader must
// not take either: a side above its user limit, and a chunk it reads (any
// before the image data, and the image data) larger than its chunk limit.
constexpr uint32_t kLibpngMaxSide = 1000000;
constexpr uint32_t kLibpngMaxChunk = 8000000;

// Most significant byte first, the order PNG uses for its integers and zlib for its closing
// checksum.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t bytes) {
    put32(out, static_cast<uint32_t>(bytes));
    // The CRC covers the type and the data but not the length, so its start is noted after the
    // length is written.
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    if (bytes) out.insert(out.end(), data, data + bytes);
    put32(out, static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(bytes + 4))));
}

// Picks the neighbour nearest to a + b - c. With a = 10, b = 20, c = 12 the estimate is 18, the
// distances are 8, 2 and 6, and b is returned. Ties go to a, then b, then c; encoder and decoder
// must agree on that order.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Row `cur` filtered with `type` against `prior` (zeros above the first row)
// into `out`; bpp is 3.
void filter_row(int type, const uint8_t* cur, const uint8_t* prior, size_t n, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        // Three bytes back is the same colour of the pixel to the left: a is left, b above, c
        // above left. Neighbours outside the strip count as 0.
        const int a = i >= 3 ? cur[i - 3] : 0, b = prior ? prior[i] : 0, c = i >= 3 && prior ? prior[i - 3] : 0;
        int pred = 0;
        switch (type) {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                pred = (a + b) / 2;
                break;
            case 4:
                pred = paeth(a, b, c);
                break;
            default:
                break;
        }
        // Wraps modulo 256, which the decoder's addition undoes: 5 - 10 is stored as 251, and 251
        // + 10 wraps back to 5.
        out[i] = static_cast<uint8_t>(cur[i] - pred);
    }
}

// The usual choice of filter: the one whose bytes, read as signed, sum
// smallest. The first row of a strip may only use None or Sub.
void filter_strip_row(const uint8_t* cur, const uint8_t* prior, size_t n, bool first_of_strip, uint8_t* out,
                      std::vector<uint8_t>& scratch) {
    scratch.resize(n);
    long best = -1;
    const int types = first_of_strip ? 2 : 5;
    for (int type = 0; type < types; ++type) {
        filter_row(type, cur, first_of_strip ? nullptr : prior, n, scratch.data());
        long sum = 0;
        // The signed reading makes small steps either way cheap: 251 counts as -5 and adds 5, not
        // 251.
        for (size_t i = 0; i < n; ++i) sum += std::abs(static_cast<int8_t>(scratch[i]));
        // Strictly smaller, so the lowest filter number wins a tie. `out` needs n + 1 bytes: the
        // filter number, then the row.
        if (best < 0 || sum < best) {
            best = sum;
            out[0] = static_cast<uint8_t>(type);
            std::memcpy(out + 1, scratch.data(), n);
        }
    }
}

// Undoes the row filters of one strip in place: `rows` rows of `stride` bytes,
// each a filter byte and then the pixels. The first row must not reach above.
bool unfilter_strip(uint8_t* buf, uint32_t rows, size_t stride) {
    const size_t n = stride - 1;
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* row = buf + size_t(r) * stride;
        const int type = row[0];
        uint8_t* cur = row + 1;
        // Rows are undone from the top down, so the row above already holds real pixels when this
        // one needs them.
        const uint8_t* prior = r > 0 ? cur - stride : nullptr;
        // Refusing filters 2 to 4 in the first row is also what keeps `prior` from being null in
        // the cases below.
        if (type > 4 || (r == 0 && type > 1)) return false;
        switch (type) {
            case 0:
                break;
            case 1:
                // Must run left to right: each byte builds on the restored one three places back.
                for (size_t i = 3; i < n; ++i) cur[i] = uint8_t(cur[i] + cur[i - 3]);
                break;
            case 2:
                for (size_t i = 0; i < n; ++i) cur[i] = uint8_t(cur[i] + prior[i]);
                break;
            case 3:
                for (size_t i = 0; i < std::min<size_t>(3, n); ++i) cur[i] = uint8_t(cur[i] + prior[i] / 2);
                for (size_t i = 3; i < n; ++i) cur[i] = uint8_t(cur[i] + (cur[i - 3] + prior[i]) / 2);
                break;
            case 4:
                // With nothing to the left, a and c are 0 and the Paeth choice always comes out as
                // the byte above.
                for (size_t i = 0; i < std::min<size_t>(3, n); ++i) cur[i] = uint8_t(cur[i] + prior[i]);
                for (size_t i = 3; i < n; ++i) cur[i] = uint8_t(cur[i] + paeth(cur[i - 3], prior[i], prior[i - 3]));
                break;
            default:
                return false;
        }
    }
    return true;
}

// `data` points into the caller's file buffer, which must outlive the Layout. The four type bytes
// lie just before it, where the CRC check starts.
struct Chunk {
    const uint8_t* data;
    uint32_t bytes;
    uint32_t crc;  // as stored
};

struct Layout {
    uint32_t width = 0, height = 0, rows_per_strip = 0;
    std::vector<Chunk> idat;
    bool has_key = false;
    uint8_t key[3] = {0, 0, 0};  // the transparent colour
    size_t stride() const { return size_t(width) * 3 + 1; }
    // `strip` must be below the number of strips, or the subtraction wraps. With 100 rows in
    // strips of 32, strip 3 starts at row 96 and has 4 rows.
    uint32_t rows_of(size_t strip) const {
        const uint64_t y0 = uint64_t(strip) * rows_per_strip;
        return static_cast<uint32_t>(std::min<uint64_t>(rows_per_strip, height - y0));
    }
};

bool chunk_crc_ok(const uint8_t* type_and_data, uint32_t bytes, uint32_t stored) {
    return crc32(0, type_and_data, bytes + 4) == stored;
}

bool chunk_name_ok(const uint8_t* type) {
    for (int i = 0; i < 4; ++i)
        if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
    return true;
}

// The largest image data chunk libpng reads for an 8-bit RGB picture: the
// whole filtered picture and zlib's overhead on it, or its chunk limit when
// that is larger.
uint64_t libpng_idat_limit(uint32_t width, uint32_t height) {
    uint64_t row_factor = uint64_t(width) * 3 + 1;
    uint64_t limit = 0x7FFFFFFFu;
    if (height <= 0xFFFFFFFFu / row_factor) {
        limit = height * row_factor;
        row_factor = std::min<uint64_t>(row_factor, 32566);
        limit += 6 + 5 * (limit / row_factor + 1);
        limit = std::min<uint64_t>(limit, 0x7FFFFFFFu);
    }
    return std::max<uint64_t>(limit, kLibpngMaxChunk);
}

// Reads the chunk list; false when this is not a PNG in strips as described
// in the header, which the ordinary reader is then left to judge. Chunks
// after the image data are only walked over: libpng reading the rows never
// looks at them.
bool parse(const uint8_t* file, size_t size, Layout& out) {
    if (size < 8 || std::memcmp(file, kSignature, 8) != 0) return false;
    size_t at = 8;
    bool have_header = false, have_strips = false, ended = false, idat_over = false;
    while (!ended) {
        if (size - at < 12) return false;
        const uint32_t bytes = get32(file + at);
        const uint8_t* type = file + at + 4;
        if (bytes > size - at - 12 || bytes > 0x7FFFFFFFu || !chunk_name_ok(type)) return false;
        const uint8_t* data = type + 4;
        const uint32_t crc = get32(data + bytes);
        const bool is_idat = std::memcmp(type, "IDAT", 4) == 0;
        const bool before_idat = out.idat.empty();
        if (!is_idat && before_idat && bytes > kLibpngMaxChunk) return false;
        if (!is_idat && !before_idat) idat_over = true;
        if (!have_header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || bytes != 13 || !chunk_crc_ok(type, bytes, crc)) return false;
            out.width = get32(data);
            out.height = get32(data + 4);
            // 8-bit RGB, deflate, standard filters, no interlacing
            if (out.width == 0 || out.height == 0 || out.width > kLibpngMaxSide || out.height > kLibpngMaxSide ||
                data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;
            have_header = true;
        } else if (std::memcmp(type, kStripChunk, 4) == 0) {
            if (bytes != 4 || !before_idat || !chunk_crc_ok(type, bytes, crc)) return false;
            out.rows_per_strip = get32(data);
            have_strips = out.rows_per_strip > 0;
        } else if (is_idat) {
            // image data is one run of chunks; libpng stops at whatever comes between
            if (idat_over || bytes > libpng_idat_limit(out.width, out.height)) return false;
            // the first holds the zlib header: deflate with a 32 KB window
            // (libpng inflates with the window the header names, which for a
            // smaller one refuses what a 32 KB one takes), no dictionary
            if (before_idat &&
                (bytes < 2 || data[0] != 0x78 || (data[1] & 0x20) != 0 || ((data[0] << 8) | data[1]) % 31 != 0))
                return false;
            out.idat.push_back(Chunk{data, bytes, crc});
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            // as libpng: the first one whole and before the image data counts,
            // one of another length or with a wrong checksum is passed over
            if (before_idat && !out.has_key && bytes == 6 && chunk_crc_ok(type, bytes, crc)) {
                out.has_key = true;
                for (int k = 0; k < 3; ++k) out.key[k] = data[2 * k + 1];  // the low byte of each 16-bit sample
            }
        } else if ((type[0] & 0x20) == 0) {
            return false;  // a palette, or a critical chunk this reader does not know
        }
        at += size_t(bytes) + 12;
    }
    if (!have_strips) return false;
    const uint64_t strips = (uint64_t(out.height) + out.rows_per_strip - 1) / out.rows_per_strip;
    return out.idat.size() == strips && uint64_t(out.rows_of(0)) * out.stride() <= kMaxStripBytes;
}

struct Decoded {
    size_t strip = 0;
    std::unique_ptr<uint8_t[]> rows;  // unfiltered, filter bytes left in place
};

// Inflates and unfilters strip `i` into `out`; its adler-32 goes to `adler`.
bool decode_strip(const Layout& l, size_t i, Decoded& out, uLong& adler) {
    const Chunk& c = l.idat[i];
    if (!chunk_crc_ok(c.data - 4, c.bytes, c.crc)) return false;
    const uint8_t* in = c.data;
    size_t in_bytes = c.bytes;
    if (i == 0) {
        in += 2;  // the zlib header, checked by parse
        in_bytes -= 2;
    }
    const bool last = i + 1 == l.idat.size();
    const size_t want = size_t(l.rows_of(i)) * l.stride();
    out.strip = i;
    // One byte of room more than the strip needs, so that running past it
    // shows and the empty block closing a strip is read to its end.
    out.rows.reset(new (std::nothrow) uint8_t[want + 1]);
    if (!out.rows) return false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(in_bytes);
    z.next_out = out.rows.get();
    z.avail_out = static_cast<uInt>(want + 1);
    int ret = Z_OK;
    // where the inflater stood after the last call that got anywhere (a call
    // without progress starts by leaving the block boundary behind)
    int where = 0;
    while (ret == Z_OK) {
        ret = inflate(&z, Z_SYNC_FLUSH);
        if (ret == Z_OK) where = z.data_type;
    }
    const size_t got = want + 1 - z.avail_out;
    const uInt left = z.avail_in;
    inflateEnd(&z);
    if (got != want) return false;
    if (last) {
        // the stream ends here, and only its checksum follows
        if (ret != Z_STREAM_END || left != 4) return false;
    } else {
        // All input used, and the strip ends between two blocks, on a byte,
        // with more to come (a sync flush's empty stored block does): read as
        // one stream, as any other reader does, the next strip then begins
        // exactly where this one's own inflater would start it. One cut
        // short, even inside its closing empty block, would be read on into
        // the next strip.
        if (ret != Z_BUF_ERROR || left != 0) return false;
        if ((where & 128) == 0 || (where & 64) != 0 || (where & 7) != 0) return false;
    }
    adler = adler32(1, out.rows.get(), static_cast<uInt>(want));
    return unfilter_strip(out.rows.get(), l.rows_of(i), l.stride());
}

// `lock` guards what changes while workers run; `layout` and `max_in_flight` are set before they
// start. Workers wait on `changed` for room and the caller waits on it for strips, hence
// notify_all. A decoding error sets both `bad` and `stop`; a sink that refuses sets only `stop`.
struct Shared {
    const Layout* layout = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0;       // the next strip a worker takes
    size_t in_flight = 0;  // decoded strips not yet handed over
    size_t max_in_flight = 2;
    bool stop = false, bad = false;
    std::deque<Decoded> done;
    std::vector<uLong> adlers;
};

void work(Shared& s) {
    for (;;) {
        size_t i = 0;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.changed.wait(hold, [&] { return s.stop || s.in_flight < s.max_in_flight; });
            if (s.stop || s.next >= s.layout->idat.size()) return;
            i = s.next++;
            // Counted from the moment a strip is taken, so the limit also covers buffers still
            // being filled.
            ++s.in_flight;
        }
        Decoded d;
        uLong adler = 0;
        const bool ok = decode_strip(*s.layout, i, d, adler);
        std::lock_guard<std::mutex> hold(s.lock);
        if (!ok) {
            s.bad = s.stop = true;
        } else {
            s.adlers[i] = adler;
            // Queued in the order decoding finishes, which is why the sink may see strips out of
            // order.
            s.done.push_back(std::move(d));
        }
        s.changed.notify_all();
    }
}

}  // namespace

bool encode_striped_png(const uint8_t* rgb, uint32_t width, uint32_t height, size_t pitch, uint32_t rows_per_strip,
                        int level, std::vector<uint8_t>& out, unsigned threads) {
    out.clear();
    if (width == 0 || height == 0 || rows_per_strip == 0 || width > (UINT32_MAX - 1) / 3) return false;
    out.insert(out.end(), kSignature, kSignature + 8);
    uint8_t header[13] = {};
    for (int k = 0; k < 4; ++k) {
        header[k] = uint8_t(width >> (24 - 8 * k));
        header[4 + k] = uint8_t(height >> (24 - 8 * k));
    }
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    put_chunk(out, "IHDR", header, sizeof header);
    const uint8_t strip_rows[4] = {uint8_t(rows_per_strip >> 24), uint8_t(rows_per_strip >> 16),
                                   uint8_t(rows_per_strip >> 8), uint8_t(rows_per_strip)};
    put_chunk(out, kStripChunk, strip_rows, 4);

    const size_t n = size_t(width) * 3, stride = n + 1;
    const uint32_t strips = (height + rows_per_strip - 1) / rows_per_strip;
    // Strips share nothing but the checksum, which combines afterwards, so
    // they are compressed side by side and put in order.
    std::vector<std::vector<uint8_t>> packed(strips);
    std::vector<uLong> adlers(strips, 0);
    std::vector<size_t> lengths(strips, 0);
    std::atomic<bool> ok{true};
    parallel_for(strips, std::max(1u, threads), [&](size_t k) {
        const uint32_t y0 = static_cast<uint32_t>(k) * rows_per_strip;
        const uint32_t rows = std::min(rows_per_strip, height - y0);
        std::vector<uint8_t> filtered(size_t(rows) * stride), scratch;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* cur = rgb + size_t(y0 + r) * pitch;
            filter_strip_row(cur, r > 0 ? cur - pitch : nullptr, n, r == 0, filtered.data() + size_t(r) * stride,
                             scratch);
        }
        adlers[k] = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
        lengths[k] = filtered.size();
        // Each strip gets a compressor of its own: its data then never refers
        // back across the cut, and a sync flush leaves it on a byte boundary
        // without ending the stream.
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            ok = false;
            return;
        }
        std::vector<uint8_t>& out_k = packed[k];
        out_k.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 64);
        size_t at = 0;
        if (y0 == 0) {
            // zlib header: deflate, 32 KB window, check bits, and a hint of
            // the level (0 fastest, 1 fast, 2 the default, 3 best)
            int hint = 2;
            if (level == 0 || level == 1)
                hint = 0;
            else if (level >= 2 && level <= 5)
                hint = 1;
            else if (level >= 7)
                hint = 3;
            out_k[0] = 0x78;
            out_k[1] = static_cast<uint8_t>(hint << 6);
            out_k[1] = static_cast<uint8_t>(out_k[1] + (31 - (0x78 * 256 + out_k[1]) % 31));
            at = 2;
        }
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(filtered.size());
        z.next_out = out_k.data() + at;
        z.avail_out = static_cast<uInt>(out_k.size() - at - 4);
        const bool last = k + 1 == strips;
        const int ret = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        at = out_k.size() - 4 - z.avail_out;
        deflateEnd(&z);
        if (ret != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) {
            ok = false;
            return;
        }
        out_k.resize(at);
    });
    if (!ok) return false;
    uLong adler = adler32(0, nullptr, 0);
    for (uint32_t k = 0; k < strips; ++k) adler = adler32_combine(adler, adlers[k], static_cast<z_off_t>(lengths[k]));
    put32(packed.back(), static_cast<uint32_t>(adler));
    for (const std::vector<uint8_t>& strip : packed) put_chunk(out, "IDAT", strip.data(), strip.size());
    put_chunk(out, "IEND", nullptr, 0);
    return true;
}

StripedDecode decode_striped_png(const uint8_t* file, size_t bytes, unsigned threads, const StripedSink& sink) {
    Layout layout;
    if (!parse(file, bytes, layout) || (layout.has_key && !sink.transparent)) return StripedDecode::not_striped;
    if (layout.has_key && !sink.transparent(layout.key)) return StripedDecode::failed;
    if (!sink.begin(layout.width, layout.height)) return StripedDecode::failed;

    Shared s;
    s.layout = &layout;
    s.adlers.assign(layout.idat.size(), 0);
    const size_t workers = std::min<size_t>(std::max(1u, threads), layout.idat.size());
    bool ok = true;
    if (sink.strips_on_workers) {
        // Each thread hands over what it decoded itself, at once: no strip
        // waits for another thread's turn, and none is held beyond its own.
        std::atomic<bool> bad{false};
        parallel_for(layout.idat.size(), unsigned(workers), [&](size_t i) {
            if (bad) return;
            Decoded d;
            if (!decode_strip(layout, i, d, s.adlers[i]) || bad ||
                !sink.strip(static_cast<uint32_t>(i) * layout.rows_per_strip, layout.rows_of(i), d.rows.get() + 1,
                            layout.stride()))
                bad = true;
        });
        ok = !bad;
    }
    // Decoded strips wait for the sink in memory: a few per worker keep the
    // workers busy without holding much of the picture.
    s.max_in_flight = 2 * workers;
    std::vector<std::thread> pool;
    if (workers > 1 && !sink.strips_on_workers)
        for (size_t k = 0; k < workers; ++k) pool.emplace_back(work, std::ref(s));
    size_t handed = sink.strips_on_workers ? layout.idat.size() : 0;
    while (ok && handed < layout.idat.size()) {
        Decoded d;
        if (pool.empty()) {
            d.strip = handed;
            ok = decode_strip(layout, handed, d, s.adlers[handed]);
        } else {
            std::unique_lock<std::mutex> hold(s.lock);
            s.changed.wait(hold, [&] { return s.bad || !s.done.empty(); });
            if (s.bad) {
                ok = false;
                break;
            }
            d = std::move(s.done.front());
            s.done.pop_front();
        }
        if (ok) {
            const uint32_t y0 = static_cast<uint32_t>(d.strip) * layout.rows_per_strip;
            ok = sink.strip(y0, layout.rows_of(d.strip), d.rows.get() + 1, layout.stride());
        }
        d.rows.reset();
        ++handed;
        if (!pool.empty()) {
            std::lock_guard<std::mutex> hold(s.lock);
            --s.in_flight;
            if (!ok) s.stop = true;
            s.changed.notify_all();
        }
    }
    for (std::thread& t : pool) t.join();
    if (!ok) return StripedDecode::failed;
    uLong adler = adler32(0, nullptr, 0);
    for (size_t i = 0; i < layout.idat.size(); ++i) {
        const uLong len = uLong(layout.rows_of(i)) * layout.stride();
        adler = adler32_combine(adler, s.adlers[i], static_cast<z_off_t>(len));
    }
    const Chunk& tail = layout.idat.back();
    return get32(tail.data + tail.bytes - 4) == static_cast<uint32_t>(adler) ? StripedDecode::decoded
                                                                             : StripedDecode::failed;
}

StripedDecode decode_striped_png(const std::string& path, unsigned threads, const StripedSink& sink) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return StripedDecode::failed;
    struct stat st {};
    std::vector<uint8_t> file;
    bool read = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    // Too large is not an error here: not_striped leaves the file to the ordinary reader.
    if (read && static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        std::fclose(f);
        return StripedDecode::not_striped;
    }
    if (read) {
        file.resize(static_cast<size_t>(st.st_size));
        read = std::fread(file.data(), 1, file.size(), f) == file.size();
    }
    std::fclose(f);
    if (!read) return StripedDecode::failed;
    // `file` stays alive through the call, as the chunks found in it are pointers into this
    // buffer.
    return decode_striped_png(file.data(), file.size(), threads, sink);
}
