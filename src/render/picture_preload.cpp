#include "render/picture_preload.h"

#include <SDL_image.h>

#include <filesystem>
#include <thread>

#include "base/png_size.h"
#include "track/track_slots.h"

namespace {

struct Preload {
    std::string path;
    std::thread worker;
    SDL_Surface* surface = nullptr;  // written by the worker, read after join

    void finish() {
        if (worker.joinable()) worker.join();
    }
    void reset() {
        finish();
        if (surface) SDL_FreeSurface(surface);
        surface = nullptr;
        path.clear();
    }
    ~Preload() { reset(); }
};

Preload& preload() {
    static Preload p;
    return p;
}

}  // namespace

std::string track_picture_path(const std::string& track_path) {
    std::filesystem::path p(track_path);
    p.replace_extension(".png");
    return p.string();
}

std::string first_track_picture(int32_t start_slot) {
    const TrackCatalog catalog = scan_track_slots();
    if (start_slot >= 1 && start_slot <= 9 && !catalog[start_slot].empty())
        return track_picture_path(catalog[start_slot]);
    for (int d = 1; d <= 9; ++d)
        if (!catalog[d].empty()) return track_picture_path(catalog[d]);
    return {};
}

void preload_picture(const std::string& path) {
    Preload& p = preload();
    p.reset();
    // Only a PNG within the size limits is decoded ahead; anything else is
    // left to the load itself, which says why it is refused.
    uint32_t w = 0, h = 0;
    if (path.empty() || !read_png_size(path, w, h) || !picture_size_allowed(w, h)) return;
    p.path = path;
    p.worker = std::thread([&p, path] { p.surface = IMG_Load(path.c_str()); });
}

SDL_Texture* load_track_picture(SDL_Renderer* renderer, const std::string& path) {
    Preload& p = preload();
    SDL_Surface* surface = nullptr;
    if (!p.path.empty() && p.path == path) {
        p.finish();
        surface = p.surface;
        p.surface = nullptr;
        p.path.clear();
    } else if (picture_fits_limits(path)) {
        surface = IMG_Load(path.c_str());
    }
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}
