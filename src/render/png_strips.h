// A PNG decoded a strip of rows at a time, so that a large picture can go
// into a texture without the whole decoded image ever being held beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/parallel_for.h"

// What the rows are handed over as: 8-bit RGB (3 bytes a pixel) for a
// picture without transparency, 8-bit RGBA otherwise. Palette, grey and
// 16-bit pictures are widened or narrowed to these.
struct PngLayout {
    uint32_t width = 0, height = 0;
    bool alpha = false;
    size_t row_bytes() const { return size_t(width) * (alpha ? 4 : 3); }
};

struct PngStripSink {
    // Once, before any rows; returning false stops the decode.
    std::function<bool(const PngLayout&)> begin;
    // Rows y0 .. y0 + rows - 1, `pitch` bytes apart; false stops the decode.
    std::function<bool(uint32_t y0, uint32_t rows, const unsigned char* pixels, size_t pitch)> strip;
    // The strips of a picture in strips may come on the decoding threads,
    // several at once (each thread's own rows), rather than all on the
    // calling thread. Read once begin has returned, so begin may set it.
    bool strips_on_workers = false;
};

// Decodes the PNG file at `path`, `strip_rows` rows at a time (at least one),
// handing the strips over on the calling thread. A picture written in strips
// (base/striped_png.h) comes in its own strips, decoded side by side and
// handed over in no set order. Interlaced pictures are decoded whole first, as
// their rows only come together at the last pass. False when the file cannot be read, is not a
// PNG, is damaged or the sink stopped it; strips already handed over stay
// handed over.
// `threads` is how many processors a striped picture may take (at least one).
bool decode_png_strips(const std::string& path, uint32_t strip_rows, const PngStripSink& sink,
                       unsigned threads = worker_threads());
// The same through libpng alone, whatever the file (tests hold the striped
// decode to it).
bool decode_png_with_libpng(const std::string& path, uint32_t strip_rows, const PngStripSink& sink);
