// The thumbnail cache: whatever file lies in the cache under a track
// picture's name, and however new it is, the menu's thumbnail comes out at
// the size the picture gives it, and the cache afterwards holds either that
// file untouched (a copy of exactly that size, which was shown) or a fresh
// copy made from the picture.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>

#include "frontend/thumbnails.h"
#include "fuzz_support.h"

namespace {

constexpr int kPictureW = 96, kPictureH = 60, kTarget = 30, kThumbW = 48;
const char* const kPicture = "tracks/1_fuzz.png";

struct World {
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string cache;      // the cached copy's path
    std::string made_copy;  // what the cache holds when made from the picture
};

World& world() {
    static World w = [] {
        World made;
        fuzz::work_dir();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) std::abort();
        made.target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        made.renderer = SDL_CreateSoftwareRenderer(made.target);
        if (!made.renderer) std::abort();
        std::filesystem::create_directories("tracks");
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, kPictureW, kPictureH, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < kPictureH; ++y)
            for (int x = 0; x < kPictureW; ++x)
                static_cast<uint32_t*>(picture->pixels)[y * kPictureW + x] =
                    SDL_MapRGBA(picture->format, uint8_t(x * 2), uint8_t(y * 4), uint8_t(x ^ y), 255);
        if (IMG_SavePNG(picture, kPicture) != 0) std::abort();
        SDL_FreeSurface(picture);
        // the picture is old, every cached copy written here newer
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(kPicture, old);
        made.cache = thumbnail_cache_dir() + "/1_fuzz.png";
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::filesystem::remove(made.cache);
        if (!make_thumbnail(made.renderer, kPicture, kTarget, 1.0, texture, w, h)) std::abort();
        SDL_DestroyTexture(texture);
        made.made_copy = fuzz::read_file(made.cache);
        return made;
    }();
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    if (!fuzz::write_file(w.cache, data, size)) return 0;
    SDL_Texture* texture = nullptr;
    int tw = 0, th = 0;
    FUZZ_CHECK(make_thumbnail(w.renderer, kPicture, kTarget, 1.0, texture, tw, th), "no thumbnail: %s", SDL_GetError());
    int pw = 0, ph = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &pw, &ph);
    SDL_DestroyTexture(texture);
    FUZZ_CHECK(tw == kThumbW && th == kTarget && pw == kThumbW && ph == kTarget, "a thumbnail of %dx%d (%dx%d pixels)",
               tw, th, pw, ph);
    const std::string after = fuzz::read_file(w.cache);
    const bool untouched = after.size() == size && std::memcmp(after.data(), data, size) == 0;
    FUZZ_CHECK(untouched || after == w.made_copy, "the cache holds neither the file nor a fresh copy");
    if (untouched && after != w.made_copy) {
        // it was shown, so it must be a picture of exactly that size
        SDL_Surface* shown = IMG_Load(w.cache.c_str());
        FUZZ_CHECK(shown && shown->w == kThumbW && shown->h == kTarget, "a cached copy of another size was kept");
        SDL_FreeSurface(shown);
    }
    return 0;
}
