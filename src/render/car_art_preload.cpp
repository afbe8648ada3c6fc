/*
 * Prepares both cars' sprite surfaces on a worker thread and turns them into textures on the
 * caller's. preload_car_art starts the worker; car_sprite and car_ghost_sprite join it through
 * take, upload the surface, and load the art directly if either step yields nothing. One static
 * CarArtPreload holds the shared state, and joining before touching art is what keeps the two
 * threads apart.
 */
#include "render/car_art_preload.h"

#include <cstring>
#include <thread>

#include "render/sprite.h"

namespace {

struct Prepared {
    SDL_Surface* sprite = nullptr;
    SDL_Surface* ghost = nullptr;
};

struct CarArtPreload {
    std::thread worker;
    int32_t side = 0;
    Prepared art[2];  // written by the worker, read after the join

    void reset() {
        // Join first: the worker may still be writing the surfaces freed below.
        if (worker.joinable()) worker.join();
        for (Prepared& p : art) {
            SDL_FreeSurface(p.sprite);
            SDL_FreeSurface(p.ghost);
            p = Prepared{};
        }
        // A side of 0 marks that nothing has been preloaded, which take checks before it joins.
        side = 0;
    }
    // Destroying a std::thread that is still joinable ends the program, so the join in reset is
    // needed at exit too.
    ~CarArtPreload() { reset(); }
};

CarArtPreload& preload() {
    static CarArtPreload p;
    return p;
}

void prepare(Prepared& out, const CarArt& art, int32_t side) {
    SDL_Surface* rgba = load_rgba_surface(art.file);
    // A failed load leaves both pointers null, which later sends the caller to the direct load.
    if (!rgba) return;
    out.sprite = sprite_sized_surface(rgba, side);
    // The outline is made on the full-size image and shrunk with it, not drawn at sprite size.
    if (SDL_Surface* ghost = make_ghost_surface(rgba, GHOST_OUTLINE_K, art.ghost_outline)) {
        out.ghost = sprite_sized_surface(ghost, side);
        SDL_FreeSurface(ghost);
    }
    SDL_FreeSurface(rgba);
}

int art_index(const CarArt& art) {
    for (int i = 0; i < 2; ++i)
        if (std::strcmp(art.file, kCarArt[i].file) == 0 && art.ghost_outline == kCarArt[i].ghost_outline) return i;
    return -1;
}

// The prepared surface of the art, handed over once; null when there is none
// for this renderer.
SDL_Surface* take(SDL_Renderer* renderer, const CarArt& art, SDL_Surface* Prepared::*which) {
    CarArtPreload& p = preload();
    const int i = art_index(art);
    if (i < 0 || p.side == 0) return nullptr;
    if (p.worker.joinable()) p.worker.join();
    if (p.side != sprite_target_side(renderer)) return nullptr;
    SDL_Surface* s = p.art[i].*which;
    // Ownership passes to the caller; a second request for the same surface finds null and loads
    // afresh.
    p.art[i].*which = nullptr;
    return s;
}

// Uses up the surface even when no texture could be made.
SDL_Texture* upload(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    return texture;
}

}  // namespace

void preload_car_art(SDL_Renderer* renderer) {
    CarArtPreload& p = preload();
    p.reset();
    // Set before the thread starts, since the worker reads it; the renderer itself stays off the
    // worker.
    p.side = sprite_target_side(renderer);
    p.worker = std::thread([&p] {
        for (int i = 0; i < 2; ++i) prepare(p.art[i], kCarArt[i], p.side);
    });
}

SDL_Texture* car_sprite(SDL_Renderer* renderer, const CarArt& art) {
    if (SDL_Surface* s = take(renderer, art, &Prepared::sprite))
        if (SDL_Texture* t = upload(renderer, s)) return t;
    return load_sprite_texture(renderer, art.file);
}

SDL_Texture* car_ghost_sprite(SDL_Renderer* renderer, const CarArt& art) {
    if (SDL_Surface* s = take(renderer, art, &Prepared::ghost))
        if (SDL_Texture* t = upload(renderer, s)) return t;
    return load_ghost_sprite(renderer, art.file, art.ghost_outline);
}
