// The size a PNG file declares, read from its header without decoding it, so
// that a picture too large to hold is refused before any pixel is allocated.
// No SDL here: every layer that loads pictures may call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Largest picture the game decodes: a side beyond what any renderer we draw
// with holds, or more pixels than 512 MB of RGBA, is refused.
constexpr uint32_t PICTURE_MAX_SIDE = 16384;
constexpr uint64_t PICTURE_MAX_PIXELS = uint64_t{128} * 1024 * 1024;

// Width and height from the signature and IHDR chunk at the start of a PNG.
// False when the bytes are not the start of a PNG or declare a zero side.
bool png_size_from_header(const unsigned char* bytes, size_t count, uint32_t& width, uint32_t& height);
// The same for a file; false also when it is not a regular file (a pipe is
// never waited for) or cannot be read.
bool read_png_size(const std::string& path, uint32_t& width, uint32_t& height);

bool picture_size_allowed(uint32_t width, uint32_t height);

// The check before decoding the picture at `path`: true for a PNG within the
// bounds. A larger one gets one line on standard error naming the file and
// its size; a missing or unreadable file, or one that is not a PNG, is
// refused silently, as a picture that fails to load is.
bool picture_fits_limits(const std::string& path);
