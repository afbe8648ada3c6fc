// A growable byte buffer that SDL_image can write a JPEG or PNG into, so a
// picture can be built in memory and written with the atomic file helper.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

struct MemoryStream {
    std::vector<uint8_t> bytes;
    int64_t cursor = 0;
};

// Presents the stream as an SDL_RWops. Closing the RWops does not free the
// buffer (the stream belongs to the caller); free the RWops with SDL_FreeRW.
SDL_RWops* open_memory_stream(MemoryStream& stream);

// The surface encoded as PNG into `out` (replaced); false when SDL_image fails
// (SDL_GetError says why).
bool encode_png(SDL_Surface* surface, std::vector<uint8_t>& out);
