// The track picture drawn from tiles at output resolution against a linear
// copy of the whole picture, on the software renderer.
#include "render/track_tiles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/view.h"
#include "render/world.h"
#include "render_harness.h"
#include "sim/car.h"

namespace {

// A w x h opaque picture from a colour function.
template <typename F>
SDL_Texture* picture(SDL_Renderer* r, int w, int h, F colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = colour(x, y);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

uint32_t grey(int v) {
    v = std::clamp(v, 0, 255);
    return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
}

struct View {
    Camera own, other;
    Track track;
};

// The red split view centred on (cx, cy) of a track of w x h cells.
View split_view(int w, int h, double cx, double cy) {
    View v;
    v.track = blank_track(w, h);
    v.own.viewport = viewport_for(ViewMode::split, 1);
    v.own.initialized = true;
    v.own.centre_x = cx;
    v.own.centre_y = cy;
    return v;
}

class TrackTiles : public RenderTest {
  protected:
    // Largest channel difference over the view between the tiled drawing and
    // the old linear copy of the whole picture.
    int worst_difference(View& v, SDL_Texture* pic, int pw, int ph) {
        const ViewPlacement place = place_view(v.own, CarPose{}, v.track, pw, ph);
        clear(0, 0, 0);
        EXPECT_TRUE(draw_track_tiles(renderer, v.own, v.other, pic, pw, ph, v.track, place));
        read_back();
        std::vector<uint8_t> tiled = pixels;
        clear(0, 0, 0);
        const SDL_Rect src{place.src.x, place.src.y, place.src.w, place.src.h};
        const SDL_Rect dst{place.dst.x, place.dst.y, place.dst.w, place.dst.h};
        SDL_RenderCopy(renderer, pic, &src, &dst);
        read_back();
        int worst = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 640; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (size_t(y) * width + x) * 4 + c;
                    worst = std::max(worst, std::abs(int(tiled[i]) - int(pixels[i])));
                }
        return worst;
    }
};

}  // namespace

// A picture of one pixel per screen pixel is copied exactly, wherever the
// camera stands (tiles made at one place and reused at the next); a smooth
// picture magnified 2.5 times matches the linear copy closely.
TEST_F(TrackTiles, MatchTheLinearCopyOfTheWholePicture) {
    world_scale = 10;
    // noise: any misplaced pixel shows
    SDL_Texture* noise = picture(renderer, 2000, 1500, [](int x, int y) {
        return grey(static_cast<int>((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 24));
    });
    View v = split_view(200, 150, 60, 50);
    for (double cx : {60.0, 61.3, 75.0, 140.0}) {
        v.own.centre_x = cx;
        EXPECT_EQ(worst_difference(v, noise, 2000, 1500), 0) << cx;
    }
    SDL_DestroyTexture(noise);
    destroy_view_tiles(v.own.tiles);

    // smooth: the filter's rounding differs a little between the two paths
    SDL_Texture* smooth = picture(renderer, 800, 600, [](int x, int y) {
        return grey(128 + static_cast<int>(100 * std::sin(x * 0.05) * std::cos(y * 0.04)));
    });
    View m = split_view(200, 150, 70, 40);
    EXPECT_LE(worst_difference(m, smooth, 800, 600), 6);
    SDL_DestroyTexture(smooth);
    destroy_view_tiles(m.own.tiles);
}

// Drawn at a quarter of its size, a one-pixel checkerboard averages to grey
// rather than aliasing into stripes; the tiles fit in a view-sized texture.
TEST_F(TrackTiles, MinifiedPicturesAreAreaAveragedAndMemoryStaysViewSized) {
    world_scale = 4;
    SDL_Texture* checker = picture(renderer, 3200, 2400, [](int x, int y) { return grey((x + y) % 2 ? 255 : 0); });
    View v = split_view(200, 150, 100, 75);
    const ViewPlacement place = place_view(v.own, CarPose{}, v.track, 3200, 2400);
    ASSERT_TRUE(draw_track_tiles(renderer, v.own, v.other, checker, 3200, 2400, v.track, place));
    read_back();
    EXPECT_EQ(picture_halvings(3200, 2400, 800, 600), 2);
    for (auto [x, y] : {std::pair{100, 100}, {320, 360}, {600, 640}, {321, 361}})
        EXPECT_NEAR(at(x, y).r, 128, 12) << x << "," << y;
    int aw = 0, ah = 0;
    SDL_QueryTexture(v.own.tiles.atlas, nullptr, nullptr, &aw, &ah);
    EXPECT_LE(aw, 640 + 2 * kTrackTileSize);
    EXPECT_LE(ah, 720 + 2 * kTrackTileSize);
    // a new track's pictures are never confused with the old ones
    invalidate_track_tiles();
    SDL_Texture* white = picture(renderer, 3200, 2400, [](int, int) { return grey(255); });
    ASSERT_TRUE(draw_track_tiles(renderer, v.own, v.other, white, 3200, 2400, v.track, place));
    read_back();
    EXPECT_EQ(at(320, 360).r, 255);
    SDL_DestroyTexture(checker);
    SDL_DestroyTexture(white);
    destroy_view_tiles(v.own.tiles);
    EXPECT_EQ(v.own.tiles.atlas, nullptr);
}

// The raster made in memory has the same pixels as cells and goal squares
// drawn one rectangle at a time, squares reaching past their cell included.
TEST_F(TrackTiles, RasterMatchesCellsDrawnOneByOne) {
    for (int scale : {1, 4, 17}) {
        world_scale = scale;
        Track t = make_track({"gg!!rw.", "g.*!b.X", "ww!!!gg", "......."});
        int w = 0, h = 0;
        SDL_Texture* raster = build_raster_texture(renderer, t, &w, &h);
        ASSERT_NE(raster, nullptr);
        clear(0, 0, 0);
        SDL_Rect whole{0, 0, w, h};
        SDL_RenderCopy(renderer, raster, nullptr, &whole);
        SDL_DestroyTexture(raster);
        read_back();
        std::vector<uint8_t> made = pixels;
        // the reference: one rectangle per cell, then the goal squares over them
        clear(0, 0, 0);
        SDL_RenderSetClipRect(renderer, &whole);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        for (int r = 0; r < t.height; ++r)
            for (int c = 0; c < t.width; ++c) {
                SDL_Color col = raster_cell_color(t.cells[size_t(r) * t.width + c]);
                SDL_SetRenderDrawColor(renderer, col.r, col.g, col.b, 255);
                SDL_Rect cell{c * scale, r * scale, scale, scale};
                SDL_RenderFillRect(renderer, &cell);
            }
        const int q = scale > 5 ? scale / 3 : 1;
        SDL_SetRenderDrawColor(renderer, 20, 20, 20, 255);
        for (int r = t.goal_min_row; r <= t.goal_max_row; ++r)
            for (int c = t.goal_min_col; c <= t.goal_max_col; ++c) {
                if (t.cells[size_t(r) * t.width + c] != '!') continue;
                for (int sy = 0; sy < scale; sy += q)
                    for (int sx = 0; sx < scale; sx += q)
                        if ((sx / q + sy / q) % 2 == 0) {
                            SDL_Rect sq{c * scale + sx, r * scale + sy, q, q};
                            SDL_RenderFillRect(renderer, &sq);
                        }
            }
        SDL_RenderSetClipRect(renderer, nullptr);
        read_back();
        EXPECT_EQ(made, pixels) << "scale " << scale;
    }
}
