// Track pictures in strips that decode side by side.
//
// A track picture is some 27 MB of pixels in one zlib stream, and one zlib
// stream inflates on one core only: decoding it was what the first race frame
// waited for. The asset tool therefore writes them as ordinary 8-bit RGB PNGs
// whose image data is cut into strips of rows:
// - every strip is one IDAT chunk, and the deflate stream restarts at each
//   chunk (nothing after a cut refers back across it);
// - the first row of every strip is filtered without the row above it (filter
//   None or Sub);
// - a private chunk "dlST" before the image data says so and gives the number
//   of rows per strip. It is marked unsafe to copy, so a PNG editor that
//   rewrites the image data drops it.
// Any PNG reader reads these files as usual; this one inflates and unfilters
// the strips on several threads at once. It takes only what libpng takes and
// gives the same pixels: a file outside the strict form above (a palette, a
// zlib window other than 32 KB, image data chunks with another chunk between
// them, chunk names or sizes libpng refuses) is left to libpng, and a strip
// that does not end exactly where the next may begin is damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Encodes `height` rows of 8-bit RGB (`pitch` bytes apart) as a striped PNG
// with `rows_per_strip` rows a strip (at least one) at zlib level `level`,
// the strips compressed on up to `threads` threads (the same bytes however
// many). False on a zero size or a zlib failure.
bool encode_striped_png(const uint8_t* rgb, uint32_t width, uint32_t height, size_t pitch, uint32_t rows_per_strip,
                        int level, std::vector<uint8_t>& out, unsigned threads = 1);

enum class StripedDecode {
    decoded,      // every row handed over, every checksum right
    not_striped,  // not a PNG in strips (or not RGB 8-bit): nothing was handed over
    failed,       // unreadable, damaged, or the sink stopped it
};

struct StripedSink {
    // Once, before begin, for a picture with a transparent colour (a valid
    // tRNS chunk before the image data, as libpng reads it): pixels of exactly
    // this colour are transparent, all others opaque; the rows still come as
    // RGB. False stops the decode. When not set, such a picture is not decoded
    // here (not_striped), so that a reader that gives it its alpha can.
    std::function<bool(const uint8_t rgb[3])> transparent;
    // Once, before any rows; false stops the decode.
    std::function<bool(uint32_t width, uint32_t height)> begin;
    // Rows y0 .. y0 + rows - 1 of 8-bit RGB, `pitch` bytes apart, in no set
    // order; false stops the decode (strips already started still come).
    // On the calling thread, or with strips_on_workers on the decoding
    // threads, several at once.
    std::function<bool(uint32_t y0, uint32_t rows, const uint8_t* rgb, size_t pitch)> strip;
    // Read once begin has returned, so begin may set it.
    bool strips_on_workers = false;
};

// Decodes the striped PNG file at `path` on up to `threads` threads (at least
// one; the calling thread hands the strips over). After `failed`, strips
// already handed over stay handed over.
StripedDecode decode_striped_png(const std::string& path, unsigned threads, const StripedSink& sink);
// The same for a file already in memory.
StripedDecode decode_striped_png(const uint8_t* file, size_t bytes, unsigned threads, const StripedSink& sink);
