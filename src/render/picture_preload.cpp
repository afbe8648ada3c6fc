#include "render/picture_preload.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "base/png_size.h"
#include "render/png_strips.h"
#include "track/track_slots.h"

namespace {

// About a megabyte of rows at a time: small beside the texture, large enough
// that the uploads are few.
uint32_t rows_per_strip(const PngLayout& layout) {
    const size_t row = std::max<size_t>(1, layout.row_bytes());
    return static_cast<uint32_t>(std::max<size_t>(1, (size_t(1) << 20) / row));
}

// Rows decoded ahead, in pages of their own: each goes back to the system the
// moment it is uploaded, where the heap would keep the whole picture's worth.
struct Strip {
    unsigned char* pixels = nullptr;
    size_t bytes = 0, pitch = 0;
    uint32_t y0 = 0, rows = 0;
    Uint32 format = 0;
};

void release(Strip& s) {
    if (s.pixels) munmap(s.pixels, s.bytes);
    s.pixels = nullptr;
}

struct Preload {
    std::string path;
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    // written by the worker under the lock
    bool have_layout = false, finished = false, ok = false, stop = false;
    PngLayout layout;
    std::deque<Strip> strips;

    void reset() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        if (worker.joinable()) worker.join();
        for (Strip& s : strips) release(s);
        strips.clear();
        path.clear();
        have_layout = finished = ok = stop = false;
        layout = PngLayout{};
    }
    ~Preload() { reset(); }
};

Preload& preload() {
    static Preload p;
    return p;
}

Uint32 decoded_format(bool alpha) {
    return alpha ? Uint32(SDL_PIXELFORMAT_RGBA32) : Uint32(SDL_PIXELFORMAT_RGB24);
}

// SDL's RGB888: 0xXXRRGGBB in a native 32-bit word.
void rgb_to_xrgb(const unsigned char* rgb, uint32_t* out, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, rgb += 3)
        out[x] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

void decode_ahead(Preload& p, const std::string& path, unsigned threads) {
    PngStripSink sink;
    sink.begin = [&p](const PngLayout& layout) {
        std::lock_guard<std::mutex> hold(p.lock);
        p.layout = layout;
        p.have_layout = true;
        p.changed.notify_all();
        return !p.stop;
    };
    sink.strip = [&p](uint32_t y0, uint32_t rows, const unsigned char* pixels, size_t pitch) {
        // An opaque picture's texture holds XRGB: converted here, off the
        // main thread, its upload is a plain copy.
        const bool alpha = p.layout.alpha;
        const uint32_t width = p.layout.width;
        Strip s;
        s.format = alpha ? decoded_format(true) : Uint32(SDL_PIXELFORMAT_RGB888);
        s.pitch = alpha ? pitch : size_t(width) * 4;
        s.bytes = s.pitch * rows;
        void* block = mmap(nullptr, s.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return false;
        s.pixels = static_cast<unsigned char*>(block);
        for (uint32_t r = 0; r < rows; ++r) {
            const unsigned char* from = pixels + pitch * r;
            unsigned char* to = s.pixels + s.pitch * r;
            if (alpha)
                std::memcpy(to, from, pitch);
            else
                rgb_to_xrgb(from, reinterpret_cast<uint32_t*>(to), width);
        }
        s.y0 = y0;
        s.rows = rows;
        std::lock_guard<std::mutex> hold(p.lock);
        if (p.stop) {
            release(s);
            return false;
        }
        p.strips.push_back(s);
        p.changed.notify_all();
        return true;
    };
    // The strips are sized from the picture's width, known only from its header.
    uint32_t w = 0, h = 0;
    read_png_size(path, w, h);
    const bool ok = decode_png_strips(path, rows_per_strip(PngLayout{w, h, true}), sink, threads);
    std::lock_guard<std::mutex> hold(p.lock);
    p.ok = ok;
    p.finished = true;
    p.changed.notify_all();
}

// An opaque picture goes in as RGB888, a format every renderer keeps as it
// is. On the software renderer the track's tiles are made from the picture's
// pixels read in place, which takes a streaming texture.
Uint32 picture_format(const PngLayout& layout) {
    return layout.alpha ? decoded_format(true) : Uint32(SDL_PIXELFORMAT_RGB888);
}

SDL_Texture* make_picture_texture(SDL_Renderer* renderer, const PngLayout& layout) {
    SDL_RendererInfo info;
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
    const Uint32 format = picture_format(layout);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, format, software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                          int(layout.width), int(layout.height));
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, layout.alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// Rows in `from` format into the texture, converted first when the texture
// holds another format.
bool upload_rows(SDL_Texture* texture, Uint32 from, uint32_t width, uint32_t y0, uint32_t rows, const void* pixels,
                 size_t pitch) {
    const SDL_Rect area{0, int(y0), int(width), int(rows)};
    Uint32 format = 0;
    SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
    if (format == from) return SDL_UpdateTexture(texture, &area, pixels, int(pitch)) == 0;
    const size_t converted_pitch = size_t(width) * SDL_BYTESPERPIXEL(format);
    std::vector<unsigned char> converted(converted_pitch * rows);
    return SDL_ConvertPixels(int(width), int(rows), from, pixels, int(pitch), format, converted.data(),
                             int(converted_pitch)) == 0 &&
           SDL_UpdateTexture(texture, &area, converted.data(), int(converted_pitch)) == 0;
}

// The picture preloaded from `p`, its strips uploaded as they come.
SDL_Texture* take_preloaded(SDL_Renderer* renderer, Preload& p) {
    SDL_Texture* texture = nullptr;
    bool failed = false;
    for (;;) {
        std::unique_lock<std::mutex> hold(p.lock);
        p.changed.wait(hold, [&] { return p.finished || !p.strips.empty() || (p.have_layout && !texture && !failed); });
        if (p.have_layout && !texture && !failed) {
            const PngLayout layout = p.layout;
            hold.unlock();
            texture = make_picture_texture(renderer, layout);
            hold.lock();
            // nothing more to wait for: the worker is told to stop
            failed = !texture;
            if (failed) p.stop = true;
        }
        if (!p.strips.empty()) {
            Strip s = p.strips.front();
            p.strips.pop_front();
            const uint32_t width = p.layout.width;
            hold.unlock();
            if (!failed) failed = !upload_rows(texture, s.format, width, s.y0, s.rows, s.pixels, s.pitch);
            release(s);
            continue;
        }
        if (p.finished) {
            failed = failed || !p.ok || !texture;
            break;
        }
    }
    p.reset();
    if (failed && texture) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    return texture;
}

// The picture decoded here and now, straight into its texture.
// The picture's texture: `spare` when it is of that size and format and may
// be written in place (its memory is in use already, so the picture costs
// none more and none of it is new to fault in), else a new one, `spare`
// destroyed first.
SDL_Texture* texture_for(SDL_Renderer* renderer, const PngLayout& layout, SDL_Texture*& spare) {
    if (spare) {
        Uint32 format = 0;
        int access = 0, w = 0, h = 0;
        SDL_QueryTexture(spare, &format, &access, &w, &h);
        const bool same = picture_format(layout) == format && access == SDL_TEXTUREACCESS_STREAMING &&
                          uint32_t(w) == layout.width && uint32_t(h) == layout.height;
        SDL_Texture* fits = same ? spare : nullptr;
        if (!fits) SDL_DestroyTexture(spare);
        spare = nullptr;
        if (fits) {
            SDL_SetTextureBlendMode(fits, layout.alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(fits, SDL_ScaleModeLinear);
            return fits;
        }
    }
    return make_picture_texture(renderer, layout);
}

SDL_Texture* load_now(SDL_Renderer* renderer, const std::string& path, SDL_Texture* spare) {
    SDL_Texture* texture = nullptr;
    uint32_t width = 0;
    bool alpha = false;
    // Where the texture keeps its pixels, when it lets them be written in
    // place (a streaming texture on the software renderer): the decoding
    // threads then write their rows straight into it, converted as they go,
    // and the picture is in its texture as soon as the last strip is.
    unsigned char* in_place = nullptr;
    int in_place_pitch = 0;
    PngStripSink sink;
    sink.begin = [&](const PngLayout& layout) {
        width = layout.width;
        alpha = layout.alpha;
        texture = texture_for(renderer, layout, spare);
        if (!texture) return false;
        Uint32 format = 0;
        int access = 0;
        SDL_QueryTexture(texture, &format, &access, nullptr, nullptr);
        void* pixels = nullptr;
        if (access == SDL_TEXTUREACCESS_STREAMING &&
            (format == SDL_PIXELFORMAT_RGB888 || format == decoded_format(true)) &&
            SDL_LockTexture(texture, nullptr, &pixels, &in_place_pitch) == 0)
            in_place = static_cast<unsigned char*>(pixels);
        sink.strips_on_workers = in_place != nullptr;
        return true;
    };
    sink.strip = [&](uint32_t y0, uint32_t rows, const unsigned char* pixels, size_t pitch) {
        if (!in_place) return upload_rows(texture, decoded_format(alpha), width, y0, rows, pixels, pitch);
        for (uint32_t r = 0; r < rows; ++r) {
            unsigned char* to = in_place + size_t(y0 + r) * size_t(in_place_pitch);
            if (alpha)
                std::memcpy(to, pixels + pitch * r, size_t(width) * 4);
            else
                rgb_to_xrgb(pixels + pitch * r, reinterpret_cast<uint32_t*>(to), width);
        }
        return true;
    };
    uint32_t w = 0, h = 0;
    read_png_size(path, w, h);
    const bool ok = decode_png_strips(path, rows_per_strip(PngLayout{w, h, true}), sink);
    if (spare) SDL_DestroyTexture(spare);  // the file was not a picture that reached begin
    if (in_place) SDL_UnlockTexture(texture);
    if (!ok && texture) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    return texture;
}

}  // namespace

std::string track_picture_path(const std::string& track_path) {
    std::filesystem::path p(track_path);
    p.replace_extension(".png");
    return p.string();
}

std::string first_track_picture(int32_t start_slot) {
    const TrackCatalog catalog = scan_track_slots();
    const std::string& track = first_track_of(catalog, start_slot);
    return track.empty() ? std::string() : track_picture_path(track);
}

void preload_picture(const std::string& path, unsigned threads) {
    Preload& p = preload();
    p.reset();
    // Only a PNG within the size limits is decoded ahead; anything else is
    // left to the load itself, which says why it is refused.
    uint32_t w = 0, h = 0;
    if (path.empty() || !read_png_size(path, w, h) || !picture_size_allowed(w, h)) return;
    p.path = path;
    p.worker = std::thread([&p, path, threads] { decode_ahead(p, path, threads); });
}

SDL_Texture* load_track_picture(SDL_Renderer* renderer, const std::string& path, SDL_Texture* spare) {
    Preload& p = preload();
    if (!p.path.empty() && p.path == path) {
        if (spare) SDL_DestroyTexture(spare);
        return take_preloaded(renderer, p);
    }
    if (!picture_fits_limits(path)) {
        if (spare) SDL_DestroyTexture(spare);
        return nullptr;
    }
    return load_now(renderer, path, spare);
}

bool picture_preloaded(const std::string& path) {
    return !path.empty() && preload().path == path;
}

SDL_Texture* picture_texture_from_rgb(SDL_Renderer* renderer, uint32_t width, uint32_t height, const uint8_t* rgb) {
    if (width == 0 || height == 0 || !rgb) return nullptr;
    SDL_Texture* texture = make_picture_texture(renderer, PngLayout{width, height, false});
    if (!texture) return nullptr;
    const size_t pitch = size_t(width) * 3;
    // strips keep the converted copy small beside the picture
    const uint32_t rows = std::max<uint32_t>(1, uint32_t((size_t{4} << 20) / (size_t(width) * 4)));
    for (uint32_t y = 0; y < height; y += rows) {
        const uint32_t n = std::min(rows, height - y);
        if (!upload_rows(texture, SDL_PIXELFORMAT_RGB24, width, y, n, rgb + pitch * y, pitch)) {
            SDL_DestroyTexture(texture);
            return nullptr;
        }
    }
    return texture;
}
