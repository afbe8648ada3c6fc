/*
 * Reads the first 24 bytes of a PNG, enough to reach the width and height in its IHDR chunk, and
 * holds them against the picture limits. Control runs from opening the file through the header
 * check to the size test, and a failure at any step ends in false.
 */
#include "base/png_size.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/regular_file.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Signature, chunk length, "IHDR", width, height.
constexpr size_t kHeaderBytes = 24;

uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

bool png_size_from_header(const unsigned char* bytes, size_t count, uint32_t& width, uint32_t& height) {
    // The count is tested first, so nothing below reads past the bytes given.
    if (count < kHeaderBytes || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return false;
    if (be32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    uint32_t w = be32(bytes + 16), h = be32(bytes + 20);
    if (w == 0 || h == 0) return false;
    width = w;
    height = h;
    return true;
}

bool read_png_size(const std::string& path, uint32_t& width, uint32_t& height) {
    // Only a plain file is read: a pipe or a device under the picture's name
    // would otherwise hold the game up.
    int fd = open_regular_file(path);
    if (fd < 0) return false;
    unsigned char header[kHeaderBytes];
    size_t got = 0;
    // One read may bring fewer bytes than asked for. A file that ends early leaves `got` short,
    // and the header check refuses it.
    while (got < sizeof header) {
        ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return png_size_from_header(header, got, width, height);
}

bool picture_size_allowed(uint32_t width, uint32_t height) {
    // Multiplied in 64 bits. 16384 x 16384 passes on each side but makes 268435456 pixels, over
    // the limit of 134217728.
    return width <= PICTURE_MAX_SIDE && height <= PICTURE_MAX_SIDE && uint64_t{width} * height <= PICTURE_MAX_PIXELS;
}

bool picture_fits_limits(const std::string& path) {
    uint32_t w = 0, h = 0;
    if (!read_png_size(path, w, h)) return false;
    if (picture_size_allowed(w, h)) return true;
    std::fprintf(stderr,
                 "picture %s: %" PRIu32 "x%" PRIu32 " pixels is too large (at most %" PRIu32 " a side and %" PRIu64
                 " in all), not loaded\n",
                 path.c_str(), w, h, PICTURE_MAX_SIDE, PICTURE_MAX_PIXELS);
    return false;
}
