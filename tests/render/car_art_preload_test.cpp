// The cars' art prepared on a thread: the textures are those a load on the
// spot gives, and anything the preload cannot vouch for is loaded on the spot.
#include "render/car_art_preload.h"

#include <SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/ghost_sprite.h"
#include "render/sprite.h"
#include "render_harness.h"

namespace {

class CarArtPreload : public RenderTest {
  protected:
    // The texture's size and pixels, copied one to one onto a cleared target.
    std::vector<uint8_t> texels(SDL_Texture* t, int& w, int& h) {
        w = h = 0;
        if (!t) return {};
        SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        clear(10, 20, 30);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        const SDL_Rect area{0, 0, w, h};
        SDL_RenderCopy(renderer, t, nullptr, &area);
        std::vector<uint8_t> out(size_t(w) * h * 4);
        SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        SDL_DestroyTexture(t);
        return out;
    }

    void expect_same(SDL_Texture* got, SDL_Texture* want, const std::string& what) {
        int gw, gh, ww, wh;
        const std::vector<uint8_t> g = texels(got, gw, gh), w = texels(want, ww, wh);
        ASSERT_GT(ww, 0) << what;
        EXPECT_EQ(gw, ww) << what;
        EXPECT_EQ(gh, wh) << what;
        EXPECT_TRUE(g == w) << what << ": pixels differ";
    }
};

}  // namespace

TEST_F(CarArtPreload, GivesTheTexturesALoadOnTheSpotGives) {
    test_env::link_game_assets();
    preload_car_art(renderer);
    for (const CarArt& art : kCarArt) {
        expect_same(car_sprite(renderer, art), load_sprite_texture(renderer, art.file), art.label);
        expect_same(car_ghost_sprite(renderer, art), load_ghost_sprite(renderer, art.file, art.ghost_outline),
                    std::string(art.label) + " ghost");
    }
    // Taken once: a second ask loads again, alike.
    expect_same(car_sprite(renderer, kCarArt[0]), load_sprite_texture(renderer, kCarArt[0].file), "again");
}

// Art prepared for another output size is not used: the sprites come at the
// size this renderer draws them.
TEST_F(CarArtPreload, ArtForAnotherSpriteSizeIsLoadedAnew) {
    test_env::link_game_assets();
    SDL_RenderSetLogicalSize(renderer, 640, 360);
    preload_car_art(renderer);
    SDL_RenderSetLogicalSize(renderer, 1280, 720);
    expect_same(car_sprite(renderer, kCarArt[1]), load_sprite_texture(renderer, kCarArt[1].file), "sprite");
    expect_same(car_ghost_sprite(renderer, kCarArt[1]),
                load_ghost_sprite(renderer, kCarArt[1].file, kCarArt[1].ghost_outline), "ghost");
}

// Without the art the failure says what a load on the spot says.
TEST_F(CarArtPreload, MissingArtFailsWithTheLoadsOwnError) {
    // a folder of its own: another test of this process may have linked the art
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path empty = home / "no_art";
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    preload_car_art(renderer);
    SDL_ClearError();
    EXPECT_EQ(car_sprite(renderer, kCarArt[0]), nullptr);
    const std::string got = SDL_GetError();
    SDL_ClearError();
    EXPECT_EQ(load_sprite_texture(renderer, kCarArt[0].file), nullptr);
    EXPECT_EQ(got, SDL_GetError());
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(car_ghost_sprite(renderer, kCarArt[0]), nullptr);
    std::filesystem::current_path(home);
}
