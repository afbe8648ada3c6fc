/*
 * Turns a track's picture into a small RGBA32 surface, and that surface into the menu's texture,
 * decoding as little as it can. thumbnail_surface tries the cached file, then a shipped thumbnail,
 * then the picture itself, and writes what it had to scale back to the cache. Stored copies are
 * judged by their modification time and by the size in their PNG header before a pixel is decoded.
 * Surfaces travel as raw pointers that the receiver must free. Only the texture step needs a
 * renderer, so make_thumbnail simply chains the two.
 */
#include "frontend/thumbnails.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/png_size.h"
#include "base/regular_file.h"
#include "report/memory_stream.h"
#include "store/data_path.h"
#include "track/track_slots.h"

namespace fs = std::filesystem;

namespace {

// The error_code overload reports a missing file as false instead of throwing; t means something
// only when this returns true.
bool mtime(const std::string& path, fs::file_time_type& t) {
    std::error_code ec;
    t = fs::last_write_time(path, ec);
    return !ec;
}

// Whether the cached copy's header declares the size a thumbnail of the
// picture at `target` high has: the target height, and the picture's width
// scaled with it. Read before decoding, so a cache of another size, or one
// whose header claims a huge one, is never decoded.
bool cache_has_size(const std::string& cache, const std::string& image_path, int target) {
    uint32_t cw = 0, ch = 0, iw = 0, ih = 0;
    if (!read_png_size(cache, cw, ch) || !read_png_size(image_path, iw, ih) || int64_t(ch) != target) return false;
    // Must stay the same arithmetic as in scale_for_thumbnail, or its own output would be turned
    // away: a 1920x1080 picture at target 195 gives h2 = 195 and w2 = llround(346.67) = 347.
    const int64_t h2 = std::min<int64_t>(target, ih);
    const int64_t w2 = std::max<int64_t>(1, std::llround(double(h2) * iw / ih));
    return int64_t(cw) == w2;
}

}  // namespace

SDL_Surface* load_picture(const std::string& path) {
    // The file type comes before the header check, because opening a FIFO just to read its header
    // could already block.
    if (!is_regular_file(path)) {
        SDL_SetError("not a regular file: %s", path.c_str());
        return nullptr;
    }
    if (!picture_fits_limits(path)) {
        SDL_SetError("not a PNG within the size limits: %s", path.c_str());
        return nullptr;
    }
    return IMG_Load(path.c_str());
}

PerSlot<std::string> find_track_images() {
    PerSlot<std::string> images;
    const TrackCatalog catalog = scan_track_slots();
    for (size_t d = 1; d < images.size(); ++d) {
        if (catalog[d].empty()) continue;
        fs::path png = catalog[d];
        png.replace_extension(".png");
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link counts as a picture here;
        // load_picture then refuses it.
        if (fs::exists(fs::symlink_status(png, ec)) || fs::exists(png, ec)) images[d] = png.string();
    }
    return images;
}

// Each output pixel covers a box of fx by fy source pixels and takes their mean, weighted by how
// much of each lies in the box. Scaling 10 columns to 4 gives fx = 2.5, so output column 1 spans
// 2.5 to 5.0: half of source column 2 and all of 3 and 4. The source is only read and stays the
// caller's.
SDL_Surface* area_downscale(SDL_Surface* source, int w2, int h2) {
    if (!source || w2 <= 0 || h2 <= 0) return nullptr;
    // RGBA32 means the bytes lie in the order R, G, B, A on any machine, which the p[k] and p[3]
    // indexing below relies on.
    SDL_Surface* src = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    if (!src) return nullptr;
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w2, h2, 32, SDL_PIXELFORMAT_RGBA32);
    if (!dst) {
        SDL_FreeSurface(src);
        return nullptr;
    }
    const double fx = double(src->w) / w2, fy = double(src->h) / h2;
    const auto* sp = static_cast<const uint8_t*>(src->pixels);
    auto* dp = static_cast<uint8_t*>(dst->pixels);
    for (int y = 0; y < h2; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        const int j0 = static_cast<int>(std::floor(y0));
        // ceil takes in a last row that is only partly covered; min stops rounding in (y + 1) * fy
        // from reaching past the picture.
        const int j1 = std::min(src->h, static_cast<int>(std::ceil(y1)));
        for (int x = 0; x < w2; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            const int i0 = static_cast<int>(std::floor(x0));
            const int i1 = std::min(src->w, static_cast<int>(std::ceil(x1)));
            double W = 0, WA = 0, S[3] = {0, 0, 0};
            for (int j = j0; j < j1; ++j) {
                const double ay = std::min(y1, j + 1.0) - std::max(y0, double(j));
                if (ay <= 0) continue;
                // Rows lie pitch bytes apart, which can be more than width * 4.
                const uint8_t* row = sp + size_t(j) * src->pitch;
                for (int i = i0; i < i1; ++i) {
                    const double ax = std::min(x1, i + 1.0) - std::max(x0, double(i));
                    if (ax <= 0) continue;
                    const double a = ax * ay;
                    const uint8_t* p = row + size_t(i) * 4;
                    W += a;
                    WA += p[3] * a;
                    // Colour is weighted by alpha too, so the unseen colour of transparent pixels
                    // does not tint the edges. An opaque red pixel beside a transparent black one
                    // of equal area gives red 255 at alpha 127, not a darkened red.
                    for (int k = 0; k < 3; ++k) S[k] += p[k] * double(p[3]) * a;
                }
            }
            uint8_t* o = dp + size_t(y) * dst->pitch + size_t(x) * 4;
            // A wholly transparent box has WA = 0 and would divide by zero.
            if (WA > 0) {
                for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::clamp(S[k] / WA, 0.0, 255.0));
                o[3] = static_cast<uint8_t>(std::clamp(WA / W, 0.0, 255.0));
            } else {
                o[0] = o[1] = o[2] = o[3] = 0;
            }
        }
    }
    SDL_FreeSurface(src);
    return dst;
}

// stem() drops only the last extension: "a.b.png" at 130 becomes "thumbs/a.b.130.png".
std::string shipped_thumbnail_path(const std::string& image_path, int height) {
    const fs::path image(image_path);
    return (image.parent_path() / "thumbs" / (image.stem().string() + "." + std::to_string(height) + ".png")).string();
}

SDL_Surface* scale_for_thumbnail(SDL_Surface* picture, int target_h) {
    if (!picture || picture->w <= 0 || picture->h <= 0) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    const int target = std::max(1, target_h);
    // The lower height wins, so a picture 100 high asked for at 130 stays 100.
    const int h2 = std::min(target, rgba->h);
    // A very narrow picture would round to no width at all: 10x4000 at 130 gives 0.325, which is
    // raised to 1.
    const int w2 = std::max(1, static_cast<int>(std::lround(double(h2) * rgba->w / rgba->h)));
    // Nothing to shrink: the converted copy is itself the result and passes to the caller.
    if (w2 == rgba->w && target >= rgba->h) return rgba;
    SDL_Surface* scaled = area_downscale(rgba, w2, h2);
    SDL_FreeSurface(rgba);
    return scaled;
}

namespace {

// A thumbnail file that stands in for the picture: not older than it, and
// with the size the thumbnail must have.
bool fresh_copy(const std::string& copy, const std::string& image_path, int target) {
    fs::file_time_type image_time, copy_time;
    // Equal times count as fresh. The headers are read last, only for a copy that is new enough.
    return mtime(image_path, image_time) && mtime(copy, copy_time) && copy_time >= image_time &&
           cache_has_size(copy, image_path, target);
}

// The shipped thumbnail the target is best made from: the exact height, else
// the lowest shipped one above it (a thumbnail made from that is a few
// hundred thousand pixels' work, not the picture's millions). Empty when none
// is fresh.
std::string shipped_source(const std::string& image_path, int target, bool& exact) {
    exact = false;
    uint32_t iw = 0, ih = 0;
    if (!read_png_size(image_path, iw, ih)) return {};
    fs::file_time_type image_time, copy_time;
    if (!mtime(image_path, image_time)) return {};
    // The first fresh match is returned, so "lowest above" holds only while the heights are listed
    // in ascending order. Target 200 skips 130 and 195, tries 260 and, if that is stale or
    // missing, 390; a target above 390 finds none.
    for (int height : kShippedThumbnailHeights) {
        if (height < target) continue;
        std::string copy = shipped_thumbnail_path(image_path, height);
        if (!mtime(copy, copy_time) || copy_time < image_time || !cache_has_size(copy, image_path, height)) continue;
        exact = height == target;
        return copy;
    }
    return {};
}

std::string cache_path_for(const std::string& image_path) {
    // An empty cache folder means the game has nowhere of the player's to
    // keep thumbnails: make them afresh each visit rather than write elsewhere.
    const std::string cache_dir = thumbnail_cache_dir();
    if (cache_dir.empty()) return std::string();
    // The players' own tracks may be named as a shipped one is: their copies
    // are kept apart.
    const fs::path image(image_path);
    const std::string own = own_tracks_dir();
    // The folders are compared as text, without resolving links. parent_path() turns "a/own/" into
    // "a/own", so the match relies on own_tracks_dir ending in a separator.
    const bool is_own = !own.empty() && image.parent_path().lexically_normal() ==
                                            fs::path(own).parent_path().lexically_normal();
    // The name holds no height: a picture has one cache file, and a thumbnail made for another
    // height replaces it.
    const std::string name = (is_own ? "own." : "") + image.filename().string();
    return (fs::path(cache_dir) / name).string();
}

// Checks the height again on the decoded surface, as the file may have been replaced since its
// header was read. Null sends the caller on to its next source.
SDL_Surface* load_if_height(const std::string& path, int height) {
    SDL_Surface* s = load_picture(path);
    if (s && s->h != height) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    return s;
}

}  // namespace

// Looks at file times and headers only, so the answer is a forecast: thumbnail_surface still goes
// to the picture when the chosen copy fails to decode.
bool thumbnail_is_quick(const std::string& image_path, int target_h) {
    const int target = std::max(1, target_h);
    const std::string cache = cache_path_for(image_path);
    bool exact = false;
    return (!cache.empty() && fresh_copy(cache, image_path, target)) ||
           !shipped_source(image_path, target, exact).empty();
}

SDL_Surface* thumbnail_surface(const std::string& image_path, int target_h) {
    const int target = std::max(1, target_h);
    const std::string cache = cache_path_for(image_path);
    if (!cache.empty() && fresh_copy(cache, image_path, target))
        if (SDL_Surface* cached = load_if_height(cache, target)) return cached;
    bool exact = false;
    const std::string shipped = shipped_source(image_path, target, exact);
    SDL_Surface* made = nullptr;
    if (!shipped.empty()) {
        SDL_Surface* copy = load_picture(shipped);
        if (copy && exact) {
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(copy, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(copy);
            // If the conversion failed, made is still null and the picture itself is used below.
            if (rgba) return rgba;  // the game's own copy: nothing to keep in the cache
        } else if (copy) {
            made = scale_for_thumbnail(copy, target);
            SDL_FreeSurface(copy);
        }
    }
    if (!made) {
        SDL_Surface* loaded = load_picture(image_path);
        if (!loaded) return nullptr;
        made = scale_for_thumbnail(loaded, target);
        SDL_FreeSurface(loaded);
        if (!made) return nullptr;
    }
    if (!cache.empty()) {
        // Storing is best effort: errors are ignored, the thumbnail is returned all the same, and
        // the next visit makes it again.
        std::error_code ec;
        fs::create_directories(fs::path(cache).parent_path(), ec);
        std::vector<uint8_t> png;
        if (encode_png(made, png)) replace_file_atomic(cache, png.data(), png.size());
    }
    return made;
}

bool thumbnail_texture(SDL_Renderer* renderer, SDL_Surface* surface, double scale, SDL_Texture*& texture, int& w,
                       int& h) {
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    w = h = 0;
    if (!surface) return false;
    texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (!texture) return false;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // A scale of zero or less counts as 1, which also avoids dividing by zero. A surface 195 high
    // at scale 1.5 has a logical height of 130.
    const double s = scale > 0 ? scale : 1;
    w = std::max(1, static_cast<int>(std::lround(surface->w / s)));
    h = std::max(1, static_cast<int>(std::lround(surface->h / s)));
    return true;
}

bool make_thumbnail(SDL_Renderer* renderer, const std::string& image_path, int target_h, double scale,
                    SDL_Texture*& texture, int& w, int& h) {
    // Done here as well as in thumbnail_texture, which is not reached when no surface can be made.
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    w = h = 0;
    SDL_Surface* surface = thumbnail_surface(image_path, target_h);
    if (!surface) return false;
    const bool ok = thumbnail_texture(renderer, surface, scale, texture, w, h);
    // The texture has its own copy of the pixels, so the surface can go whether or not the upload
    // worked.
    SDL_FreeSurface(surface);
    return ok;
}
