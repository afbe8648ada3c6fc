// The menu's thumbnails of the shipped track pictures, made here at the
// heights the common outputs ask for and installed with the game, so that the
// menu's first frame never waits for a picture of millions of pixels to be
// scaled down. The game's own thumbnail code makes them, so a thumbnail made
// here is the one the menu would have made.
#include "frontend/thumbnails.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "asset_job.h"
#include "base/parallel_for.h"
#include "report/memory_stream.h"

namespace fs = std::filesystem;

namespace {

bool not_older(const fs::path& a, const fs::path& b) {
    std::error_code ec1, ec2;
    auto ta = fs::last_write_time(a, ec1);
    auto tb = fs::last_write_time(b, ec2);
    return !ec1 && !ec2 && ta >= tb;
}

// An opaque thumbnail as RGB: a quarter smaller on disk, the same to the game.
SDL_Surface* without_alpha_if_opaque(SDL_Surface* rgba) {
    const auto* p = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (p[size_t(y) * rgba->pitch + size_t(x) * 4 + 3] != 255) return nullptr;
    return SDL_ConvertSurfaceFormat(rgba, SDL_PIXELFORMAT_RGB24, 0);
}

// Every shipped height of one picture, from one decode of it.
bool thumbnails_of(const fs::path& picture, const fs::path& tool) {
    std::vector<int> todo;
    for (int height : kShippedThumbnailHeights) {
        const fs::path out = shipped_thumbnail_path(picture.string(), height);
        if (not_older(out, picture) && (tool.empty() || not_older(out, tool))) continue;
        todo.push_back(height);
    }
    if (todo.empty()) return true;
    SDL_Surface* loaded = load_picture(picture.string());
    if (!loaded) {
        std::fprintf(stderr, "thumbnails of %s: %s\n", picture.string().c_str(), SDL_GetError());
        return false;
    }
    bool ok = true;
    for (int height : todo) {
        const std::string out = shipped_thumbnail_path(picture.string(), height);
        SDL_Surface* thumb = scale_for_thumbnail(loaded, height);
        if (SDL_Surface* rgb = thumb ? without_alpha_if_opaque(thumb) : nullptr) {
            SDL_FreeSurface(thumb);
            thumb = rgb;
        }
        std::vector<uint8_t> png;
        if (!thumb || !encode_png(thumb, png) || !ensure_dir(fs::path(out).parent_path().string()) ||
            !write_file_atomic(out, png.data(), png.size())) {
            std::fprintf(stderr, "thumbnail %s: %s\n", out.c_str(), SDL_GetError());
            ok = false;
        }
        SDL_FreeSurface(thumb);
    }
    SDL_FreeSurface(loaded);
    return ok;
}

bool make_thumbnails(const AssetContext& ctx) {
    const fs::path dir = fs::path(ctx.game_dir) / "tracks";
    std::error_code ec;
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".png" && entry.is_regular_file(ec)) pictures.push_back(entry.path());
    std::atomic<bool> ok{true};
    parallel_for(pictures.size(), worker_threads(4), [&](size_t i) {
        if (!thumbnails_of(pictures[i], tool)) ok = false;
    });
    return ok;
}

}  // namespace

DUSTLAP_ASSET_JOB("thumbnails", 4, make_thumbnails);
