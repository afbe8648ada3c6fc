// Pictures in strips: what the encoder writes is an ordinary PNG to libpng,
// and the side-by-side decoder gives the same rows or refuses what it cannot
// vouch for.
#include "base/striped_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Noise on the left (no filter predicts it), gradients on the right (every
// filter does well somewhere), so the encoder's choice varies row by row.
std::vector<uint8_t> test_picture(uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    // The fixed seed and the wrap-around of 32-bit unsigned arithmetic give the same picture on
    // each run.
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            // The state advances on gradient pixels too. Its low eight bits are never used, since
            // they repeat soonest in a generator of this kind.
            seed = seed * 1664525u + 1013904223u;
            // Integer division: a picture 1 pixel wide gets no noise at all, one 5 wide gets a
            // single column.
            if (x < w / 3) {
                p[0] = uint8_t(seed >> 24), p[1] = uint8_t(seed >> 16), p[2] = uint8_t(seed >> 8);
            } else {
                p[0] = uint8_t(x * 3 + y), p[1] = uint8_t(y * 2), p[2] = uint8_t((x + y) / 2 + (y % 7));
            }
        }
    return rgb;
}

// What one decode did, as seen through the sink: the rows put together, how often each row came
// and how many callbacks ran.
struct Decoded {
    StripedDecode result = StripedDecode::failed;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::vector<int> times_given;  // per row
    int begins = 0, strips = 0;
};

// Decodes `file` with a sink that records what it is given. The callbacks change plain ints and
// vectors in d without a lock, so the decoder must not run two of them at once. stop_after is the
// number of the strip on which the sink returns false; the default of -1 is never reached, because
// the count goes up from 1.
Decoded decode(const std::vector<uint8_t>& file, unsigned threads, int stop_after = -1) {
    Decoded d;
    StripedSink sink;
    sink.begin = [&](uint32_t w, uint32_t h) {
        ++d.begins;
        d.width = w, d.height = h;
        // The strip callback copies into the buffers sized here, so begin has to come before the
        // first strip. A row that never arrives keeps its count of 0.
        d.rgb.assign(size_t(w) * h * 3, 0);
        d.times_given.assign(h, 0);
        return true;
    };
    sink.strip = [&](uint32_t y0, uint32_t rows, const uint8_t* rgb, size_t pitch) {
        // The sum is made in 64 bits so that it cannot wrap. The expectation only reports; the
        // loop's own condition is what skips rows past the end.
        EXPECT_LE(uint64_t(y0) + rows, d.height);
        for (uint32_t r = 0; r < rows && y0 + r < d.height; ++r) {
            // Source rows lie `pitch` bytes apart, which may be more than the width * 3 bytes
            // copied, while d.rgb is packed.
            std::memcpy(&d.rgb[size_t(y0 + r) * d.width * 3], rgb + r * pitch, size_t(d.width) * 3);
            ++d.times_given[y0 + r];
        }
        // The count is raised before it is compared, so with stop_after 3 the third strip is
        // stored first and then answered with false.
        return ++d.strips != stop_after;
    };
    d.result = decode_striped_png(file.data(), file.size(), threads, sink);
    return d;
}

// libpng's own reading of the file, as RGB.
bool libpng_reads(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This call has to come first, as it fills in the dimensions that PNG_IMAGE_SIZE needs; the
    // format set after it decides the bytes per pixel.
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means packed rows, the layout of test_picture, so the two buffers can be
    // compared whole.
    const bool ok = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// PNG integers have their most significant byte first: the bytes 0 0 1 2 give 258.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// Offsets of every chunk of `type` (at its length field).
std::vector<size_t> chunks_of(const std::vector<uint8_t>& file, const char* type) {
    std::vector<size_t> at;
    // Chunks start after the 8-byte signature. Length, type and CRC add 12 bytes to the data, so
    // the next chunk is 12 + length further on, and a rest shorter than 12 bytes ends the walk.
    for (size_t i = 8; i + 12 <= file.size(); i += 12 + get32(&file[i]))
        if (std::memcmp(&file[i + 4], type, 4) == 0) at.push_back(i);
    return at;
}

// Renews the CRC of the chunk whose length field is at `chunk`. The CRC covers the type and the
// data but not the length, and its place is found from the length, which must therefore be right
// beforehand.
void fix_crc(std::vector<uint8_t>& file, size_t chunk) {
    const uint32_t bytes = get32(&file[chunk]);
    put32(&file[chunk + 8 + bytes], uint32_t(crc32(0, &file[chunk + 4], bytes + 4)));
}

// A chunk of `type` with `data` put in at offset `at` (a chunk's start).
void insert_chunk(std::vector<uint8_t>& file, size_t at, const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk(12 + data.size());
    put32(&chunk[0], uint32_t(data.size()));
    std::memcpy(&chunk[4], type, 4);
    if (!data.empty()) std::memcpy(&chunk[8], data.data(), data.size());
    put32(&chunk[8 + data.size()], uint32_t(crc32(0, &chunk[4], uInt(data.size() + 4))));
    file.insert(file.begin() + long(at), chunk.begin(), chunk.end());
}

// The chunk at `at` with its last `n` data bytes cut off, its length and
// checksum made to match.
void cut_chunk(std::vector<uint8_t>& file, size_t at, uint32_t n) {
    const uint32_t bytes = get32(&file[at]);
    file.erase(file.begin() + long(at + 8 + bytes - n), file.begin() + long(at + 8 + bytes));
    put32(&file[at], bytes - n);
    fix_crc(file, at);
}

TEST(StripedPng, ReadsBackTheSameRowsAsLibpngOnAnyNumberOfThreads) {
    struct Case {
        uint32_t w, h, rows_per_strip;
    };
    // one pixel; a last strip cut short; one strip only; many strips
    for (const Case c : {Case{1, 1, 1}, Case{5, 7, 3}, Case{64, 64, 64}, Case{37, 200, 16}, Case{300, 97, 8}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " by " + std::to_string(c.rows_per_strip));
        const std::vector<uint8_t> rgb = test_picture(c.w, c.h);
        std::vector<uint8_t> file;
        ASSERT_TRUE(encode_striped_png(rgb.data(), c.w, c.h, size_t(c.w) * 3, c.rows_per_strip, 6, file));
        std::vector<uint8_t> by_libpng;
        ASSERT_TRUE(libpng_reads(file, by_libpng));
        EXPECT_TRUE(by_libpng == rgb);
        // One IDAT for each strip, rounded up: 200 rows by 16 give (200 + 15) / 16 = 13, the last
        // holding 8 rows.
        EXPECT_EQ(chunks_of(file, "IDAT").size(), (c.h + c.rows_per_strip - 1) / c.rows_per_strip);
        for (unsigned threads : {1u, 3u, 8u}) {
            const Decoded d = decode(file, threads);
            EXPECT_EQ(d.result, StripedDecode::decoded) << threads << " threads";
            EXPECT_EQ(d.begins, 1);
            EXPECT_EQ(d.width, c.w);
            EXPECT_EQ(d.height, c.h);
            EXPECT_TRUE(d.rgb == rgb) << threads << " threads";
            // Comparing pixels alone would not show a row delivered twice with the same content.
            EXPECT_TRUE(std::all_of(d.times_given.begin(), d.times_given.end(), [](int n) { return n == 1; }));
        }
    }
}

// The answer not_striped has to come before the sink hears anything, so that a caller can still
// give the same bytes to another reader; begins == 0 checks this.
TEST(StripedPng, LeavesOtherPngsToTheOrdinaryReaderUntouched) {
    const uint32_t w = 40, h = 30;
    const std::vector<uint8_t> rgb = test_picture(w, h);
    std::vector<uint8_t> striped;
    ASSERT_TRUE(encode_striped_png(rgb.data(), w, h, size_t(w) * 3, 8, 6, striped));

    // written by libpng: one stream, no strip chunk
    std::vector<uint8_t> plain;
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = w, image.height = h, image.format = PNG_FORMAT_RGB;
        png_alloc_size_t bytes = 0;
        ASSERT_TRUE(png_image_write_get_memory_size(image, bytes, 0, rgb.data(), 0, nullptr));
        plain.resize(bytes);
        ASSERT_TRUE(png_image_write_to_memory(&image, plain.data(), &bytes, 0, rgb.data(), 0, nullptr));
        // On return `bytes` is the length really written, so the buffer is cut to that.
        plain.resize(bytes);
    }
    // the image data cut into chunks other than the strips
    std::vector<uint8_t> rechunked(striped.begin(), striped.begin() + long(chunks_of(striped, "IDAT")[0]));
    {
        std::vector<uint8_t> data;
        for (size_t at : chunks_of(striped, "IDAT"))
            data.insert(data.end(), striped.begin() + long(at + 8),
                        striped.begin() + long(at + 8 + get32(&striped[at])));
        const size_t at = rechunked.size();
        // Room for length, type, the joined data of all strips and the CRC. The CRC is filled in
        // last because it is computed from the type and data.
        rechunked.resize(at + 12 + data.size());
        put32(&rechunked[at], uint32_t(data.size()));
        std::memcpy(&rechunked[at + 4], "IDAT", 4);
        std::memcpy(&rechunked[at + 8], data.data(), data.size());
        fix_crc(rechunked, at);
        const size_t end = chunks_of(striped, "IEND")[0];
        rechunked.insert(rechunked.end(), striped.begin() + long(end), striped.end());
    }
    std::vector<uint8_t> by_libpng;
    // A decoder joins the data of consecutive IDAT chunks wherever it was cut, so this file is
    // still a valid picture and is turned away for its layout, not for damage.
    ASSERT_TRUE(libpng_reads(rechunked, by_libpng));
    EXPECT_TRUE(by_libpng == rgb);
    // cut off before its end
    const std::vector<uint8_t> cut(striped.begin(), striped.begin() + long(striped.size() / 2));

    for (const auto& [what, file] : {std::pair<const char*, const std::vector<uint8_t>&>{"libpng's", plain},
                                     {"rechunked", rechunked},
                                     {"cut short", cut}}) {
        SCOPED_TRACE(what);
        const Decoded d = decode(file, 4);
        EXPECT_EQ(d.result, StripedDecode::not_striped);
        EXPECT_EQ(d.begins, 0);
    }
}

TEST(StripedPng, RefusesDamagedStrips) {
    const uint32_t w = 50, h = 64;
    const std::vector<uint8_t> rgb = test_picture(w, h);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_striped_png(rgb.data(), w, h, size_t(w) * 3, 8, 6, file));
    const std::vector<size_t> idat = chunks_of(file, "IDAT");
    // 64 rows by 8; the cases below index strip 3 and the last one.
    ASSERT_EQ(idat.size(), 8u);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        Case c{"a byte of a strip changed", file};
        // The 8 skips length and type, so a bit flips in the sixth data byte while the stored CRC
        // stays as it was.
        c.bytes[idat[3] + 8 + 5] ^= 0x10;
        cases.push_back(c);
        Case fixed{"a byte changed under a checksum made to match", c.bytes};
        fix_crc(fixed.bytes, idat[3]);
        cases.push_back(fixed);
    }
    {
        Case c{"the picture's checksum changed", file};
        const size_t last = idat.back();
        // A zlib stream ends with the Adler-32 of all the uncompressed data, so this changes the
        // lowest byte of that sum and leaves the compressed rows intact.
        c.bytes[last + 8 + get32(&file[last]) - 1] ^= 1;
        fix_crc(c.bytes, last);
        cases.push_back(c);
    }
    for (const Case& c : cases)
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            const Decoded d = decode(c.bytes, threads);
            EXPECT_EQ(d.result, StripedDecode::failed);
            // no row comes twice, damaged or not
            EXPECT_TRUE(std::all_of(d.times_given.begin(), d.times_given.end(), [](int n) { return n <= 1; }));
        }
}

// What libpng refuses is never decoded here: image data chunks with another
// chunk between them (libpng runs out of image data at it), and a strip cut
// short inside the empty block that ends it (read as one stream, the next
// strip's bytes then land in that block). A file outside the strict form is
// left to libpng, here a zlib header naming a smaller window and a chunk name
// that is not letters.
TEST(StripedPng, RefusesWhatLibpngRefuses) {
    const uint32_t w = 50, h = 64;
    const std::vector<uint8_t> rgb = test_picture(w, h);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_striped_png(rgb.data(), w, h, size_t(w) * 3, 8, 6, file));
    const std::vector<size_t> idat = chunks_of(file, "IDAT");
    ASSERT_EQ(idat.size(), 8u);
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        bool libpng_refuses;
    };
    std::vector<Case> cases;
    {
        Case c{"a text chunk between two strips", file, true};
        insert_chunk(c.bytes, idat[4], "tEXt", {'a', 0, 'b'});
        cases.push_back(c);
    }
    for (uint32_t n = 1; n <= 4; ++n) {
        Case c{"a strip missing its last " + std::to_string(n) + " bytes", file, true};
        cut_chunk(c.bytes, idat[2], n);
        cases.push_back(c);
    }
    {
        Case c{"a 16 KB window", file, false};
        c.bytes[idat[0] + 8] = 0x68;
        c.bytes[idat[0] + 9] = static_cast<uint8_t>(31 - (0x68 * 256) % 31);
        fix_crc(c.bytes, idat[0]);
        cases.push_back(c);
        Case d{"a chunk named with a digit", file, true};
        insert_chunk(d.bytes, idat[0], "tEX1", {'a', 0, 'b'});
        cases.push_back(d);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> by_libpng;
        EXPECT_EQ(libpng_reads(c.bytes, by_libpng), !c.libpng_refuses);
        for (unsigned threads : {1u, 4u}) {
            const Decoded d = decode(c.bytes, threads);
            EXPECT_NE(d.result, StripedDecode::decoded) << threads << " threads";
            if (!c.libpng_refuses) {
                EXPECT_EQ(d.result, StripedDecode::not_striped);
            }
        }
    }
}

// A transparent colour (tRNS) is handed to the sink before the rows, as
// libpng reads it: the first whole one before the image data, the low byte of
// each sample. A sink that cannot take it leaves the picture to libpng.
TEST(StripedPng, HandsOverTheTransparentColour) {
    const uint32_t w = 12, h = 20;
    const std::vector<uint8_t> rgb = test_picture(w, h);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_striped_png(rgb.data(), w, h, size_t(w) * 3, 5, 6, file));
    const size_t first_idat = chunks_of(file, "IDAT")[0];
    std::vector<uint8_t> keyed = file;
    insert_chunk(keyed, first_idat, "tRNS", {0x01, 0x10, 0x00, 0x20, 0x00, 0x30});
    insert_chunk(keyed, first_idat, "tRNS", {0x00, 0x20});                         // of the wrong length: passed over
    insert_chunk(keyed, chunks_of(keyed, "IEND")[0], "tRNS", {0, 1, 0, 2, 0, 3});  // after the data: too late

    EXPECT_EQ(decode(keyed, 2).result, StripedDecode::not_striped);
    StripedSink sink;
    std::vector<uint8_t> key;
    int rows = 0;
    sink.transparent = [&](const uint8_t c[3]) {
        EXPECT_EQ(rows, 0);
        key.assign(c, c + 3);
        return true;
    };
    sink.begin = [&](uint32_t, uint32_t) { return !key.empty(); };
    sink.strip = [&](uint32_t, uint32_t n, const uint8_t*, size_t) { return rows += int(n), true; };
    EXPECT_EQ(decode_striped_png(keyed.data(), keyed.size(), 3, sink), StripedDecode::decoded);
    EXPECT_EQ(key, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    EXPECT_EQ(rows, int(h));
    // without one the callback is never called
    key.clear();
    sink.begin = [](uint32_t, uint32_t) { return true; };
    EXPECT_EQ(decode_striped_png(file.data(), file.size(), 3, sink), StripedDecode::decoded);
    EXPECT_TRUE(key.empty());
}

// With strips_on_workers the decoding threads hand their own strips over,
// several at once: every row comes once, as on the calling thread, and a sink
// that says stop stops the rest.
TEST(StripedPng, HandsStripsOverOnTheDecodingThreads) {
    const uint32_t w = 70, h = 300;
    const std::vector<uint8_t> rgb = test_picture(w, h);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_striped_png(rgb.data(), w, h, size_t(w) * 3, 7, 6, file));
    for (unsigned threads : {1u, 5u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<uint8_t> got(rgb.size(), 0);
        std::vector<std::atomic<int>> given(h);
        std::atomic<int> strips{0};
        int stop_after = -1;
        StripedSink sink;
        sink.begin = [&](uint32_t, uint32_t) {
            sink.strips_on_workers = true;  // may be chosen as late as this
            return true;
        };
        sink.strip = [&](uint32_t y0, uint32_t rows, const uint8_t* px, size_t pitch) {
            for (uint32_t r = 0; r < rows; ++r) {
                std::memcpy(&got[size_t(y0 + r) * w * 3], px + r * pitch, size_t(w) * 3);
                ++given[y0 + r];
            }
            return ++strips != stop_after;
        };
        EXPECT_EQ(decode_striped_png(file.data(), file.size(), threads, sink), StripedDecode::decoded);
        EXPECT_TRUE(got == rgb);
        for (uint32_t y = 0; y < h; ++y) EXPECT_EQ(given[y].load(), 1) << y;
        strips = 0;
        stop_after = 3;
        for (auto& g : given) g = 0;
        EXPECT_EQ(decode_striped_png(file.data(), file.size(), threads, sink), StripedDecode::failed);
        EXPECT_LE(strips.load(), 3 + int(threads)) << "strips started before the stop may still come";
    }
}

// 100 rows by 5 make 20 strips. Once the sink has returned false on the third, no other strip may
// reach it, even if several threads are at work, so the count must be exactly 3.
TEST(StripedPng, StopsWhenTheSinkSaysSo) {
    const uint32_t w = 20, h = 100;
    const std::vector<uint8_t> rgb = test_picture(w, h);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encode_striped_png(rgb.data(), w, h, size_t(w) * 3, 5, 6, file));
    for (unsigned threads : {1u, 4u}) {
        const Decoded d = decode(file, threads, 3);
        EXPECT_EQ(d.result, StripedDecode::failed);
        EXPECT_EQ(d.strips, 3) << threads << " threads";
    }
}

}  // namespace
