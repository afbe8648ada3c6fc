/*
 * Keeps rendered text textures for reuse, in a list ordered by last use with a map from key to
 * list entry. A hit moves its entry to the front; a miss calls the maker, stores the result and
 * drops old entries from the back while a limit is exceeded. The cache owns the textures, so
 * callers must not destroy them or keep them for later frames.
 */
#include "render/text_cache.h"

#include <cstdio>
#include <list>
#include <unordered_map>

namespace {

constexpr size_t kMaxEntries = 96;
constexpr int64_t kMaxPixels = int64_t(6) << 20;  // 24 MB of RGBA

struct Entry {
    std::string key;
    CachedText text;
};

struct Cache {
    std::list<Entry> lru;  // most recently used first
    // List iterators stay valid while other entries are moved, added or removed, so the map needs
    // no update on a hit.
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    int64_t pixels = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

void drop_oldest(Cache& c) {
    Entry& e = c.lru.back();
    c.pixels -= int64_t(e.text.w) * e.text.h;
    if (e.text.texture) SDL_DestroyTexture(e.text.texture);
    // The key lives in the entry, so the map is cleared of it before the entry itself goes.
    c.index.erase(e.key);
    c.lru.pop_back();
}

// The renderer is part of every key, so textures of one renderer are never
// handed to another.
std::string full_key(SDL_Renderer* renderer, const std::string& key) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%p|", static_cast<void*>(renderer));
    return prefix + key;
}

// Holds pointers only, which is enough because the maker runs before cached_texture returns.
struct TextRequest {
    TTF_Font* font;
    const std::string* text;
    SDL_Color color;
};

CachedText render_line(SDL_Renderer* renderer, void* context) {
    const TextRequest& r = *static_cast<TextRequest*>(context);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(r.font, r.text->c_str(), r.color);
    if (!surface) return CachedText{};
    CachedText t{SDL_CreateTextureFromSurface(renderer, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    return t;
}

}  // namespace

CachedText cached_texture(SDL_Renderer* renderer, const std::string& key, MakeTexture make, void* context) {
    Cache& c = cache();
    const std::string k = full_key(renderer, key);
    auto found = c.index.find(k);
    if (found != c.index.end()) {
        c.lru.splice(c.lru.begin(), c.lru, found->second);
        return found->second->text;
    }
    CachedText made = make(renderer, context);
    // A failure is not stored, so the next request tries again.
    if (!made.texture) return CachedText{};
    c.lru.push_front(Entry{k, made});
    c.index[k] = c.lru.begin();
    // A 400 x 50 line adds 20000, and drop_oldest takes off the same amount.
    c.pixels += int64_t(made.w) * made.h;
    // never the few most recent entries, which callers may still be holding
    // (a banner holds its face and outline), even when they exceed the budget
    while (c.lru.size() > 4 && (c.lru.size() > kMaxEntries || c.pixels > kMaxPixels)) drop_oldest(c);
    return made;
}

CachedText cached_text(SDL_Renderer* renderer, TTF_Font* font, const std::string& text, SDL_Color color) {
    if (!font || text.empty()) return CachedText{};
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "t|%p|%02x%02x%02x%02x|", static_cast<void*>(font), color.r, color.g, color.b,
                  color.a);
    TextRequest request{font, &text, color};
    // The text comes last, after the fixed fields, so no character in it can be mistaken for a
    // font or colour.
    return cached_texture(renderer, prefix + text, &render_line, &request);
}

// Has to run while the renderer still exists, because SDL frees a renderer's textures along with
// it.
void clear_text_cache() {
    Cache& c = cache();
    while (!c.lru.empty()) drop_oldest(c);
}

size_t text_cache_size() {
    return cache().lru.size();
}
