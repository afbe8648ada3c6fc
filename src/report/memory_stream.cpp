/*
 * Collects what SDL_image writes in a byte vector that stands in for a file. open_memory_stream
 * hangs the callbacks and a pointer to the caller's stream on a new SDL_RWops, and the size, seek,
 * read and write callbacks find the stream again through that pointer. Seek, read and write share
 * one cursor, and the stream must outlive the RWops.
 */
#include "report/memory_stream.h"

#include <SDL_image.h>

#include <cstring>

namespace {

MemoryStream& stream_of(SDL_RWops* rw) {
    return *static_cast<MemoryStream*>(rw->hidden.unknown.data1);
}

Sint64 stream_size(SDL_RWops* rw) {
    return static_cast<Sint64>(stream_of(rw).bytes.size());
}

Sint64 stream_seek(SDL_RWops* rw, Sint64 offset, int whence) {
    MemoryStream& s = stream_of(rw);
    Sint64 base = 0;
    switch (whence) {
        case RW_SEEK_SET:
            base = 0;
            break;
        case RW_SEEK_CUR:
            base = s.cursor;
            break;
        case RW_SEEK_END:
            base = static_cast<Sint64>(s.bytes.size());
            break;
        default:
            return -1;
    }
    Sint64 pos = base + offset;
    if (pos < 0) return -1;
    s.cursor = pos;
    return pos;
}

// Only whole items are read: with 10 bytes left and a size of 4, two items are copied and the last
// 2 bytes stay unread. A cursor at or past the end gives 0.
size_t stream_read(SDL_RWops* rw, void* dst, size_t size, size_t n) {
    MemoryStream& s = stream_of(rw);
    const uint64_t length = s.bytes.size();
    if (size == 0 || static_cast<uint64_t>(s.cursor) >= length) return 0;
    size_t whole = static_cast<size_t>((length - static_cast<uint64_t>(s.cursor)) / size);
    size_t count = n < whole ? n : whole;
    if (count > 0) std::memcpy(dst, s.bytes.data() + s.cursor, count * size);
    s.cursor += static_cast<Sint64>(count * size);
    return count;
}

size_t stream_write(SDL_RWops* rw, const void* src, size_t size, size_t n) {
    MemoryStream& s = stream_of(rw);
    if (size != 0 && n > SIZE_MAX / size) return 0;
    size_t total = size * n;
    if (total == 0) return n;
    uint64_t end = static_cast<uint64_t>(s.cursor) + total;
    // A write after a seek past the end fills the gap with zeros: 3 bytes at cursor 10 of a 4-byte
    // buffer make it 13 bytes long, with bytes 4 to 9 zero.
    if (end > s.bytes.size()) s.bytes.resize(static_cast<size_t>(end), 0);
    std::memcpy(s.bytes.data() + s.cursor, src, total);
    s.cursor = static_cast<Sint64>(end);
    return n;
}

int stream_close(SDL_RWops*) {
    return 0;
}

}  // namespace

SDL_RWops* open_memory_stream(MemoryStream& stream) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = stream_size;
    rw->seek = stream_seek;
    rw->read = stream_read;
    rw->write = stream_write;
    rw->close = stream_close;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    return rw;
}

bool encode_png(SDL_Surface* surface, std::vector<uint8_t>& out) {
    MemoryStream stream;
    SDL_RWops* rw = open_memory_stream(stream);
    if (!rw) return false;
    bool ok = IMG_SavePNG_RW(surface, rw, 0) == 0;
    SDL_FreeRW(rw);
    // Swapped after a failure too, so `out` then holds whatever was written up to that point.
    out.swap(stream.bytes);
    return ok;
}
