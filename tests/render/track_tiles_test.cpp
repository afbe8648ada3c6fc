// The track picture drawn from tiles at output resolution against a linear
// copy of the whole picture, on the software renderer.
#include "render/track_tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/view.h"
#include "render/window_pixels.h"
#include "render/world.h"
#include "render_harness.h"
#include "sim/car.h"

namespace {

// A window full of what an earlier frame might have left.
void leftovers(SDL_Window* window) {
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    for (int y = 0; y < screen->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(screen->pixels) + size_t(y) * screen->pitch);
        for (int x = 0; x < screen->w; ++x) row[x] = 0xFF000000u | uint32_t(x * 7 + y * 13) * 0x010203u;
    }
}

// A w x h picture (ARGB8888) from a colour function: static, whose tiles are
// linear copies made by the renderer, or streaming, as the track picture is on
// the software renderer, whose tiles are made from its pixels.
template <typename F>
SDL_Texture* picture(SDL_Renderer* r, int w, int h, F colour, bool streaming = false) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool alpha = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            alpha = alpha || c >> 24 != 0xFF;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = c;
        }
    SDL_Texture* t = nullptr;
    if (streaming) {
        t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        SDL_UpdateTexture(t, nullptr, s->pixels, s->pitch);
        SDL_SetTextureBlendMode(t, alpha ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    } else {
        t = SDL_CreateTextureFromSurface(r, s);
    }
    SDL_FreeSurface(s);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// The linear filter at output pixel X of an extent over which `size` source
// pixels are stretched: the two source pixels and the second one's weight.
struct Sample {
    int a, b;
    double w;
};
Sample sample_at(int X, int extent, int size) {
    const double s = std::clamp((X + 0.5) * size / extent - 0.5, 0.0, double(size - 1));
    const int a = static_cast<int>(std::floor(s));
    return Sample{a, std::min(a + 1, size - 1), s - a};
}

uint32_t grey(int v) {
    v = std::clamp(v, 0, 255);
    return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v);
}

struct View {
    PlayerView own, other;
    Track track;
};

// The red split view centred on (cx, cy) of a track of w x h cells.
View split_view(int w, int h, double cx, double cy) {
    View v;
    v.track = blank_track(w, h);
    v.own.viewport = viewport_for(ViewMode::split, 1);
    v.own.camera.initialized = true;
    v.own.camera.centre_x = cx;
    v.own.camera.centre_y = cy;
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
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "static");
        // noise: any misplaced pixel shows
        SDL_Texture* noise = picture(
            renderer, 2000, 1500,
            [](int x, int y) {
                return grey(static_cast<int>((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 24));
            },
            streaming);
        View v = split_view(200, 150, 60, 50);
        for (double cx : {60.0, 61.3, 75.0, 140.0}) {
            v.own.camera.centre_x = cx;
            EXPECT_EQ(worst_difference(v, noise, 2000, 1500), 0) << cx;
        }
        SDL_DestroyTexture(noise);
        destroy_view_tiles(v.own.tiles);

        // smooth: the filter's rounding differs a little between the two paths
        SDL_Texture* smooth = picture(
            renderer, 800, 600,
            [](int x, int y) { return grey(128 + static_cast<int>(100 * std::sin(x * 0.05) * std::cos(y * 0.04))); },
            streaming);
        View m = split_view(200, 150, 70, 40);
        EXPECT_LE(worst_difference(m, smooth, 800, 600), 6);
        SDL_DestroyTexture(smooth);
        destroy_view_tiles(m.own.tiles);

        // see-through: over black, as the view beneath it is
        SDL_Texture* glass = picture(
            renderer, 2000, 1500,
            [](int x, int y) {
                return uint32_t((x * 7 + y) % 256) << 24 | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 200u;
            },
            streaming);
        View g = split_view(200, 150, 90, 70);
        EXPECT_LE(worst_difference(g, glass, 2000, 1500), 2);
        SDL_DestroyTexture(glass);
        destroy_view_tiles(g.own.tiles);
    }
}

// Magnified by a scale that is no whole number, thin straight lines come out
// of the tiles exactly where one stretch of the whole picture puts them: a
// horizontal line has the same rows in every column, a vertical one the same
// columns in every row, seams included, and every pixel is the linear filter
// of the picture at the mapping GL uses.
TEST_F(TrackTiles, MagnifiedLinesHaveNoStepAtTileSeams) {
    world_scale = 10;
    const int pw = 700, ph = 530;
    auto colour = [](int x, int y) {
        const bool line = y == 201 || x == 333 || std::abs(x - 2 * y + 300) == 0;
        return grey(line ? 250 : 40);
    };
    SDL_Texture* lines = picture(renderer, pw, ph, colour, true);
    View v = split_view(200, 150, 118, 72);
    for (double cy : {72.0, 72.37}) {
        v.own.camera.centre_y = cy;
        const ViewPlacement place = place_view(v.own, CarPose{}, v.track, pw, ph);
        clear(0, 0, 0);
        ASSERT_TRUE(draw_track_tiles(renderer, v.own, v.other, lines, pw, ph, v.track, place));
        read_back();
        const int extent_w = 2000, extent_h = 1500;
        int worst = 0, worst_x = 0, worst_y = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 640; ++x) {
                const Sample sx = sample_at(x - place.origin_x, extent_w, pw);
                const Sample sy = sample_at(y - place.origin_y, extent_h, ph);
                auto g = [&](int px, int py) { return double(colour(px, py) & 0xFF); };
                const double want = (g(sx.a, sy.a) * (1 - sx.w) + g(sx.b, sy.a) * sx.w) * (1 - sy.w) +
                                    (g(sx.a, sy.b) * (1 - sx.w) + g(sx.b, sy.b) * sx.w) * sy.w;
                const int d = std::abs(at(x, y).r - static_cast<int>(std::lround(want)));
                if (d > worst) worst = d, worst_x = x, worst_y = y;
            }
        EXPECT_LE(worst, 2) << "at " << worst_x << "," << worst_y << " cy " << cy;

        // the horizontal line's rows, left and right of the vertical line
        const int line_x = place.origin_x + (333 * extent_w + pw / 2) / pw;
        const int line_y = place.origin_y + (201 * extent_h + ph / 2) / ph;
        ASSERT_GT(line_x, 20);
        ASSERT_LT(line_x, 620);
        ASSERT_GT(line_y, 10);
        ASSERT_LT(line_y, 710);
        for (int x = 0; x < 640; ++x) {
            if (std::abs(x - line_x) < 6) continue;
            for (int y = line_y - 4; y <= line_y + 4; ++y)
                if (at(x, y).r != at(0, y).r) {
                    ADD_FAILURE() << "row " << y << " steps at column " << x;
                    x = 640;
                    break;
                }
        }
        for (int y = 0; y < 720; ++y) {
            if (std::abs(y - line_y) < 6) continue;
            // away from the diagonal, which runs below the horizontal line here
            if (y > line_y) break;
            for (int x = line_x - 4; x <= line_x + 4; ++x)
                if (at(x, y).r != at(x, 0).r) {
                    ADD_FAILURE() << "column " << x << " steps at row " << y;
                    y = 720;
                    break;
                }
        }
    }
    SDL_DestroyTexture(lines);
    destroy_view_tiles(v.own.tiles);
}

// Drawn at half its size, the picture is halved once into a streaming copy of
// its own, each pixel the average of a 2 x 2 block, and the tiles cut from it
// one to one.
TEST_F(TrackTiles, HalvedLevelIsTheAverageOfTwoByTwoBlocks) {
    world_scale = 4;
    auto colour = [](int x, int y) {
        return 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8 & 0xFFFFFFu);
    };
    SDL_Texture* noise = picture(renderer, 1600, 1200, colour, true);
    View v = split_view(200, 150, 100, 75);
    const ViewPlacement place = place_view(v.own, CarPose{}, v.track, 1600, 1200);
    ASSERT_EQ(picture_halvings(1600, 1200, 800, 600), 1);
    clear(0, 0, 0);
    ASSERT_TRUE(draw_track_tiles(renderer, v.own, v.other, noise, 1600, 1200, v.track, place));
    read_back();
    int level_access = 0;
    ASSERT_NE(v.own.tiles.level, nullptr);
    SDL_QueryTexture(v.own.tiles.level, nullptr, &level_access, nullptr, nullptr);
    EXPECT_EQ(level_access, SDL_TEXTUREACCESS_STREAMING);
    int worst = 0;
    for (int y = std::max(0, place.origin_y); y < std::min(720, place.origin_y + 600); ++y)
        for (int x = std::max(0, place.origin_x); x < std::min(640, place.origin_x + 800); ++x) {
            const int X = x - place.origin_x, Y = y - place.origin_y;
            for (int shift : {16, 8, 0}) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += colour(2 * X + dx, 2 * Y + dy) >> shift & 0xFF;
                const Pixel p = at(x, y);
                const int got = shift == 16 ? p.r : shift == 8 ? p.g : p.b;
                worst = std::max(worst, std::abs(got - (sum + 2) / 4));
            }
        }
    EXPECT_LE(worst, 1);
    SDL_DestroyTexture(noise);
    destroy_view_tiles(v.own.tiles);
}

// Drawn at a quarter of its size, a one-pixel checkerboard averages to grey
// rather than aliasing into stripes; the tiles fit in a view-sized texture.
TEST_F(TrackTiles, MinifiedPicturesAreAreaAveragedAndMemoryStaysViewSized) {
    world_scale = 4;
    for (bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "static");
        SDL_Texture* checker = picture(
            renderer, 3200, 2400, [](int x, int y) { return grey((x + y) % 2 ? 255 : 0); }, streaming);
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
        EXPECT_EQ(tile_levels_held(), 1);
        // a new track's pictures are never confused with the old ones, and
        // the old track's halved picture goes with them
        for (int track = 0; track < 3; ++track) {
            invalidate_track_tiles();
            SDL_Texture* white = picture(
                renderer, 3200, 2400, [](int, int) { return grey(255); }, streaming);
            ASSERT_TRUE(draw_track_tiles(renderer, v.own, v.other, white, 3200, 2400, v.track, place));
            read_back();
            EXPECT_EQ(at(320, 360).r, 255);
            EXPECT_EQ(tile_levels_held(), 1) << "after track " << track;
            SDL_DestroyTexture(white);
        }
        SDL_DestroyTexture(checker);
        destroy_view_tiles(v.own.tiles);
        EXPECT_EQ(v.own.tiles.atlas, nullptr);
        EXPECT_EQ(tile_levels_held(), 0);
    }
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

// Into the window itself the tiles are copied straight into its pixels (on
// two threads from a few megapixels a view, as at 3100 x 1603 and up; on one
// at 1920 x 1080); they must land exactly where the renderer's own copies put
// them: at every zoom, in both views, with bars at the sides (3100 x 1603,
// where the right view's edge rounds to a pixel past the viewport, which the
// renderer leaves black) or above and below (3840 x 2400). There the frame is
// not cleared: over a window of leftovers the views must paint every pixel of
// theirs, black where the track does not reach (zoomed out), and the bars
// are cleared; through the renderer the window is cleared first. The
// window's own pixels are compared, bars included.
TEST(TrackTilesInTheWindow, LandWhereTheRenderersCopiesDo) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    world_scale = 10;
    for (auto [w, h] : {std::pair{3100, 1603}, {3840, 2400}, {3840, 2160}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_Window* window = SDL_CreateWindow("t", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 1280, 720);
        SDL_Texture* noise = picture(
            renderer, 2000, 1500,
            [](int x, int y) {
                return grey(static_cast<int>((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 24));
            },
            true);
        View red = split_view(200, 150, 61.3, 47.9), blue = split_view(200, 150, 140, 100);
        blue.own.viewport = viewport_for(ViewMode::split, 2);
        std::vector<uint32_t> drawn[2];
        for (int level : {-6, 0, 5}) {
            zoom_level = level;
            for (bool straight : {true, false}) {
                allow_window_drawing(straight);
                if (straight) {
                    leftovers(window);
                    ASSERT_TRUE(clear_outside_viewport(renderer));
                } else {
                    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                    SDL_RenderClear(renderer);
                }
                for (View* v : {&red, &blue}) {
                    const ViewPlacement place = place_view(v->own, CarPose{}, v->track, 2000, 1500);
                    ASSERT_TRUE(draw_track_tiles(renderer, v->own, v->other, noise, 2000, 1500, v->track, place));
                }
                // the window's own pixels, bars included, as they are shown
                SDL_RenderFlush(renderer);
                const SDL_Surface* screen = SDL_GetWindowSurface(window);
                ASSERT_TRUE(screen && screen->w == w && screen->h == h);
                std::vector<uint32_t>& out = drawn[straight];
                out.resize(size_t(w) * h);
                for (int y = 0; y < h; ++y)
                    std::memcpy(&out[size_t(y) * w],
                                static_cast<const uint8_t*>(screen->pixels) + size_t(y) * screen->pitch, size_t(w) * 4);
            }
            allow_window_drawing(true);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < drawn[0].size(); ++i)
                if (drawn[0][i] != drawn[1][i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << "zoom " << level << ": first at x " << first % w << ", y " << first / w;
            // the views are really drawn: not all one colour
            EXPECT_NE(std::count(drawn[1].begin(), drawn[1].end(), drawn[1][size_t(h / 2) * w + w / 4]),
                      std::ptrdiff_t(drawn[1].size()));
        }
        destroy_view_tiles(red.own.tiles);
        destroy_view_tiles(blue.own.tiles);
        SDL_DestroyTexture(noise);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
    zoom_level = 0;
    SDL_Quit();
}
