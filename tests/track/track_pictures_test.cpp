// The pictures the asset tool drew for the shipped tracks.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_env.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace fs = std::filesystem;

namespace {

struct Pixel {
    int r, g, b;
};

Pixel pixel_at(SDL_Surface* s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

TEST(TrackPictures, EveryShippedTrackHasAPictureOfItsGrid) {
    int pictures = 0;
    for (const auto& e : fs::directory_iterator(test_env::game_dir() + "/tracks")) {
        if (e.path().extension() != ".trk") continue;
        SCOPED_TRACE(e.path().string());
        Track t;
        ASSERT_TRUE(load_track(e.path().string(), t));
        fs::path png = e.path();
        png.replace_extension(".png");
        SDL_Surface* raw = IMG_Load(png.string().c_str());
        ASSERT_NE(raw, nullptr) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        const int k = s->w / t.width;
        EXPECT_EQ(s->w, t.width * k);
        EXPECT_EQ(s->h, t.height * k);
        EXPECT_GE(k, 8);
        EXPECT_LE(k, 24);
        EXPECT_LE(std::max(s->w, s->h), 4096);

        // the goal line is chequered: its middle cell has both a dark and a light block
        int gx = (t.goal_min_col + t.goal_max_col) / 2 * k, gy = (t.goal_min_row + t.goal_max_row) / 2 * k;
        Pixel corner = pixel_at(s, gx + 1, gy + 1);
        Pixel other = pixel_at(s, gx + k / 2, gy + 1);
        EXPECT_LT(corner.r, 60);
        EXPECT_GT(other.r, 200);
        // deep grass is green, open road grey
        bool saw_grass = false, saw_road = false;
        for (int r = 0; r < t.height && !(saw_grass && saw_road); r += 3)
            for (int c = 0; c < t.width; c += 3) {
                size_t i = size_t(r) * t.width + c;
                Pixel p = pixel_at(s, c * k + k / 2, r * k + k / 2);
                if (t.cells[i] == 'g' && t.road_distance[i] == 5 && !saw_grass) {
                    saw_grass = true;
                    EXPECT_GT(p.g, p.r + 20);
                    EXPECT_GT(p.g, p.b + 20);
                }
                if (t.cells[i] == '.' && !saw_road) {
                    saw_road = true;
                    EXPECT_LT(std::abs(p.r - p.g), 12);
                    EXPECT_LT(p.r, 110);
                }
            }
        EXPECT_TRUE(saw_grass && saw_road);
        SDL_FreeSurface(s);
        ++pictures;
    }
    EXPECT_EQ(pictures, 9);
}

}  // namespace
