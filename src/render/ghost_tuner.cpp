// "-test-ghost": both players' outline sprites or alpha silhouettes side by
// side, with the outline width and the alpha threshold on the arrow keys.
#include "render/ghost_tuner.h"

#include <algorithm>
#include <cstdio>

#include "render/ghost_sprite.h"
#include "render/sprite.h"
#include "render/view.h"

namespace {

// One player's art and the two textures derived from it. The surface is kept while the tuner runs
// because each change of width or threshold rebuilds from it.
struct TunerPlayer {
    const char* art;
    uint32_t outline;
    SDL_Surface* surface = nullptr;
    SDL_Texture* outline_tex = nullptr;
    SDL_Texture* mask_tex = nullptr;
};

// Takes over the new texture and destroys the one it displaces, so rebuilding does not leak;
// passing null just empties the slot.
void replace(SDL_Texture*& slot, SDL_Texture* texture) {
    if (slot) SDL_DestroyTexture(slot);
    slot = texture;
}

// make_ghost_surface works on a converted copy, so outlines do not pile up from one rebuild to the
// next. If a step fails the slot becomes null and that player's outline is not drawn.
void build_outline(SDL_Renderer* renderer, TunerPlayer& p, int k) {
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* ghost = make_ghost_surface(p.surface, k, p.outline)) {
        texture = SDL_CreateTextureFromSurface(renderer, ghost);
        SDL_FreeSurface(ghost);
    }
    if (texture) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        // About half opaque, 128 of 255, so the grey background shows through.
        SDL_SetTextureAlphaMod(texture, 128);
    }
    replace(p.outline_tex, texture);
}

void print_k(int k) {
    std::printf("outline K = %d px\n", k);
    // Flushed so the value appears at once even when stdout is a pipe or a file.
    std::fflush(stdout);
}

void print_threshold(int threshold) {
    std::printf("alpha threshold = %d (alpha <= %d is transparent)\n", threshold, threshold);
    std::fflush(stdout);
}

// A copy `width` wide centred at (cx, cy), its height from the texture's aspect.
void draw_small(SDL_Renderer* renderer, SDL_Texture* texture, float cx, float cy, float width) {
    int tw = 0, th = 0;
    // The width is checked because the height is computed by dividing by it.
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0) return;
    const float h = static_cast<float>(th) * width / static_cast<float>(tw);
    SDL_FRect dst{cx - width / 2, cy - h / 2, width, h};
    SDL_RenderCopyF(renderer, texture, nullptr, &dst);
}

}  // namespace

bool run_ghost_tuner(SDL_Window*, SDL_Renderer* renderer) {
    int W = 0, H = 0;
    SDL_RenderGetLogicalSize(renderer, &W, &H);
    // SDL reports a logical size of 0 x 0 when none is set; the output size then serves as the
    // layout.
    if (W <= 0 || H <= 0) SDL_GetRendererOutputSize(renderer, &W, &H);

    TunerPlayer players[2] = {{"art/red4.png", RED_GHOST_OUTLINE}, {"art/blue4.png", BLUE_GHOST_OUTLINE}};
    int k = GHOST_OUTLINE_K, threshold = 0;
    bool show_masks = false;
    // The surfaces must be loaded before either kind of texture is built from them.
    for (TunerPlayer& p : players) p.surface = load_rgba_surface(p.art);
    for (TunerPlayer& p : players) build_outline(renderer, p, k);
    print_k(k);
    for (TunerPlayer& p : players) replace(p.mask_tex, make_alpha_mask_texture(renderer, p.surface, threshold));
    print_threshold(threshold);

    // At 1280x720 the boxes are 560x560 at x 40 and 680, ending at y 580; the small copies are
    // centred on y 660, under the box centres 320 and 960.
    const SDL_Rect boxes[2] = {{40, 20, W / 2 - 80, H - 160}, {W / 2 + 40, 20, W / 2 - 80, H - 160}};
    const float centres[2] = {static_cast<float>(W) / 4.0f, static_cast<float>(3 * W) / 4.0f};
    const float c = static_cast<float>(13.2 * zoom_factor());
    const float small_y = static_cast<float>(H - 60);

    bool result = true;
    for (bool running = true; running;) {
        SDL_Event e;
        // Stops reading as soon as the tuner ends, leaving later events queued for the caller.
        while (running && SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                result = false;
                running = false;
            } else if (e.type == SDL_KEYDOWN) {
                const SDL_Keycode key = e.key.keysym.sym;
                if (key == SDLK_ESCAPE) {
                    running = false;
                } else if (key == SDLK_a) {
                    show_masks = !show_masks;
                } else if (key == SDLK_UP || key == SDLK_DOWN) {
                    // Held keys repeat, so the value keeps stepping. The clamp shortens the last
                    // step: 252 goes up to 255, and from there down to 251.
                    const int next = std::clamp(threshold + (key == SDLK_UP ? 4 : -4), 0, 255);
                    // At a limit nothing changes, so the rebuild and the printout are skipped.
                    if (next != threshold) {
                        threshold = next;
                        for (TunerPlayer& p : players)
                            replace(p.mask_tex, make_alpha_mask_texture(renderer, p.surface, threshold));
                        print_threshold(threshold);
                    }
                } else if (key == SDLK_RIGHT || key == SDLK_LEFT) {
                    // Width 0 is allowed and shows the plain grey art.
                    const int next = std::clamp(k + (key == SDLK_RIGHT ? 1 : -1), 0, 200);
                    if (next != k) {
                        k = next;
                        for (TunerPlayer& p : players) build_outline(renderer, p, k);
                        print_k(k);
                    }
                }
            }
        }
        if (!running) break;
        SDL_SetRenderDrawColor(renderer, 115, 115, 115, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < 2; ++i) {
            // Both sets of textures are kept up to date whichever is shown, so switching needs no
            // rebuild.
            SDL_Texture* t = show_masks ? players[i].mask_tex : players[i].outline_tex;
            draw_fitted(renderer, t, boxes[i]);
            // Two small copies, c and 2 * c wide, show how the sprite reads at reduced size.
            draw_small(renderer, t, centres[i] - 2 * c, small_y, c);
            draw_small(renderer, t, centres[i] + 2 * c, small_y, 2 * c);
        }
        SDL_RenderPresent(renderer);
    }
    // Runs on both ways out, Esc and window close; the renderer itself stays with the caller.
    for (TunerPlayer& p : players) {
        replace(p.outline_tex, nullptr);
        replace(p.mask_tex, nullptr);
        if (p.surface) SDL_FreeSurface(p.surface);
    }
    return result;
}
