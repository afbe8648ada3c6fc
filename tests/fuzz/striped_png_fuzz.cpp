// Track pictures in strips, as any file in their place may be: the decoder
// hands over every row at most once and inside the picture, takes what libpng
// takes in the same way on one thread and on several, and a picture it calls
// whole is one libpng reads to the same pixels.
#include <png.h>

#include <cstring>
#include <vector>

#include "base/striped_png.h"
#include "fuzz_support.h"

namespace {

struct Result {
    StripedDecode outcome = StripedDecode::failed;
    std::vector<uint8_t> rgb;
};

Result decode(const uint8_t* data, size_t size, unsigned threads) {
    Result r;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> given;
    StripedSink sink;
    sink.begin = [&](uint32_t w, uint32_t h) {
        FUZZ_CHECK(w > 0 && h > 0, "empty picture %ux%u", w, h);
        // what a fuzzer may claim in a header is not worth the memory
        if (uint64_t(w) * h > (uint64_t(1) << 22)) return false;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Result one = decode(data, size, 1);
    const Result four = decode(data, size, 4);
    FUZZ_CHECK(one.outcome == four.outcome, "one thread and four disagree");
    if (one.outcome != StripedDecode::decoded) return 0;
    FUZZ_CHECK(one.rgb == four.rgb, "one thread and four give different rows");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    FUZZ_CHECK(png_image_begin_read_from_memory(&image, data, size), "libpng refuses a whole picture");
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> by_libpng(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, by_libpng.data(), 0, nullptr) != 0;
    png_image_free(&image);
    FUZZ_CHECK(read && by_libpng == one.rgb, "libpng reads other pixels");
    return 0;
}
