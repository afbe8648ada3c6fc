// A growable byte buffer that SDL_image can write a JPEG into, so the report
// never needs a temporary image file.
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
