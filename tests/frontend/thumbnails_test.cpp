// Track pictures for the menu: finding them, scaling them, and the cache.
#include "frontend/thumbnails.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// Makes thumbnails from real PNG files and checks the size, the cached copy on disk and the
// averaging of pixels. make() hands the fixture's texture and size to make_thumbnail by reference,
// so a call starts from the result of the one before, and TearDown frees the last texture. A
// cached copy counts only when it has the wanted height and is not out of date, which is why tests
// write odd widths into the cache and shift file times. Paths are relative, so the work folder
// must also be the working folder.
void write_png(const std::string& path, int w, int h, SDL_Color c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
    SDL_FreeSurface(s);
}

void age(const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

class Thumbnails : public testing::Test {
  protected:
    void SetUp() override {
        // The cache goes too, or a copy left by an earlier test could stand in for a new picture
        // of the same name.
        for (const char* d : {"tracks", ".cache"}) fs::remove_all(test_env::work_dir() + "/" + d);
        fs::create_directories(test_env::work_dir() + "/tracks");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        // The texture belongs to the renderer and the renderer to the window, so they go in that
        // order.
        if (tex) SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }
    bool make(const std::string& path, int target = 130, double scale = 1) {
        return make_thumbnail(renderer, path, target, scale, tex, w, h);
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
};

TEST_F(Thumbnails, ScaledCopyIsCachedReusedAndRefreshed) {
    const std::string image = "tracks/1_big.png", cache = ".cache/thumbs/1_big.png";
    write_png(image, 1920, 1080, {200, 100, 50, 255});
    age(image, 100);
    ASSERT_TRUE(make(image));
    EXPECT_EQ(w, 231);
    EXPECT_EQ(h, 130);
    EXPECT_EQ(cache, thumbnail_cache_dir() + "/1_big.png");
    SDL_Surface* cached = IMG_Load(cache.c_str());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->w, 231);
    EXPECT_EQ(cached->h, 130);
    SDL_FreeSurface(cached);

    // A cached copy of the thumbnail's size is taken as it is; one of the
    // right height but another width is stale (of another picture) and made
    // again.
    write_png(cache, 231, 130, {0, 0, 255, 255});
    ASSERT_TRUE(make(image));
    EXPECT_EQ(w, 231);
    cached = IMG_Load(cache.c_str());
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(cached->pixels)[2], 255) << "the blue copy was kept";
    SDL_FreeSurface(cached);
    write_png(cache, 50, 130, {0, 0, 255, 255});
    ASSERT_TRUE(make(image));
    EXPECT_EQ(w, 231);

    // Touching the picture makes the cache stale.
    fs::last_write_time(image, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(make(image));
    EXPECT_EQ(w, 231);

    // Another output resolution asks for another height: rebuilt, and the
    // logical size divides by the scale.
    ASSERT_TRUE(make(image, 260, 2.0));
    EXPECT_EQ(w, 231);
    EXPECT_EQ(h, 130);
    cached = IMG_Load(cache.c_str());
    EXPECT_EQ(cached->h, 260);
    SDL_FreeSurface(cached);
}

// The game's own thumbnails beside its pictures stand in for the picture:
// the one of the asked height as it is (nothing cached), a higher one scaled
// down (and that cached); one older than its picture does not count.
TEST_F(Thumbnails, ShippedThumbnailsStandInForThePicture) {
    const std::string image = "tracks/1_big.png";
    write_png(image, 1920, 1080, {200, 100, 50, 255});
    age(image, 100);
    EXPECT_FALSE(thumbnail_is_quick(image, 130));
    fs::create_directories("tracks/thumbs");
    EXPECT_EQ(shipped_thumbnail_path(image, 195), "tracks/thumbs/1_big.195.png");
    write_png(shipped_thumbnail_path(image, 130), 231, 130, {0, 0, 255, 255});  // blue: the shipped one
    write_png(shipped_thumbnail_path(image, 390), 693, 390, {0, 255, 0, 255});  // green
    EXPECT_TRUE(thumbnail_is_quick(image, 130));
    EXPECT_TRUE(thumbnail_is_quick(image, 195));
    EXPECT_FALSE(thumbnail_is_quick(image, 400)) << "none shipped that high";

    SDL_Surface* got = thumbnail_surface(image, 130);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->w, 231);
    EXPECT_EQ(static_cast<const uint8_t*>(got->pixels)[2], 255) << "the shipped copy, as it is";
    SDL_FreeSurface(got);
    EXPECT_FALSE(fs::exists(".cache/thumbs/1_big.png")) << "nothing to cache";

    got = thumbnail_surface(image, 195);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->w, 347);
    EXPECT_EQ(got->h, 195);
    EXPECT_EQ(static_cast<const uint8_t*>(got->pixels)[1], 255) << "made from the higher shipped copy";
    SDL_FreeSurface(got);
    EXPECT_TRUE(fs::exists(".cache/thumbs/1_big.png"));

    // a picture newer than its shipped thumbnails is made from itself
    fs::remove_all(".cache");
    fs::last_write_time(image, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_FALSE(thumbnail_is_quick(image, 130));
    got = thumbnail_surface(image, 130);
    ASSERT_NE(got, nullptr);
    EXPECT_NEAR(static_cast<const uint8_t*>(got->pixels)[0], 200, 1) << "the picture's own colour";
    SDL_FreeSurface(got);
}

TEST_F(Thumbnails, SmallPicturesAreNeverEnlarged) {
    const std::string image = "tracks/2_small.png";
    write_png(image, 178, 100, {10, 200, 10, 255});
    age(image, 100);
    ASSERT_TRUE(make(image));
    EXPECT_EQ(w, 178);
    EXPECT_EQ(h, 100);
    // Its cached copy is not 130 high, so it never stands in for the picture.
    write_png(".cache/thumbs/2_small.png", 30, 100, {0, 0, 0, 255});
    ASSERT_TRUE(make(image));
    EXPECT_EQ(w, 178);
}

TEST_F(Thumbnails, FailuresLeaveTheSlotEmpty) {
    ASSERT_EQ(mkfifo("tracks/3_pipe.png", 0600), 0);
    // Put there so that the null below shows that a failure clears the old texture too.
    tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4);
    EXPECT_FALSE(make("tracks/3_pipe.png")) << "a FIFO is not opened (opening it would block)";
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(make("tracks/none.png"));
    EXPECT_NE(std::string(SDL_GetError()), "");
}

TEST_F(Thumbnails, UnwritableCacheStillGivesTheThumbnail) {
    const std::string image = "tracks/4_x.png";
    write_png(image, 400, 260, {1, 2, 3, 255});
    fs::create_directories(".cache");
    test_env::write_text(".cache/thumbs", "a file where the folder should be");
    ASSERT_TRUE(make(image));
    EXPECT_EQ(h, 130);
}

TEST_F(Thumbnails, FindsTheFirstTrackFileThatHasAPicture) {
    // Slot 4 skips 4_a, which has no picture, for 4_b. The rest each break one rule: no picture
    // for 5, the digit 0, the ending .trkx, and no underscore after the 7.
    for (const char* f : {"tracks/4_a.trk", "tracks/4_b.trk", "tracks/4_b.png", "tracks/5_c.trk", "tracks/0_z.trk",
                          "tracks/0_z.png", "tracks/6_d.trkx", "tracks/6_d.png", "tracks/7e.trk", "tracks/7e.png"})
        test_env::write_text(f, "x");
    fs::create_directory("tracks/8_dir.trk");
    test_env::write_text("tracks/8_dir.png", "x");
    std::array<std::string, 10> images = find_track_images();
    EXPECT_EQ(images[4], "tracks/4_b.png");
    for (int d : {0, 5, 6, 7, 8}) EXPECT_EQ(images[d], "") << d;
}

TEST(AreaDownscale, AveragesColourByAlpha) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    auto* p = static_cast<uint8_t*>(s->pixels);
    // Left 2x2 block: one half-transparent red pixel among clear black ones.
    // Right 2x2 block: all fully transparent white.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* q = p + y * s->pitch + x * 4;
            bool right = x >= 2;
            q[0] = q[1] = q[2] = right ? 255 : 0;
            q[3] = 0;
        }
    // The only weight in the left block: red is 255 * 128 / 128 = 255, where a plain average would
    // give about 64, and alpha is 128 / 4 = 32.
    p[0] = 255, p[3] = 128;
    SDL_Surface* d = area_downscale(s, 2, 1);
    ASSERT_NE(d, nullptr);
    auto* o = static_cast<uint8_t*>(d->pixels);
    EXPECT_EQ(o[0], 255) << "transparent pixels do not darken the colour";
    EXPECT_EQ(o[1], 0);
    EXPECT_EQ(o[3], 32) << "alpha is the plain average";
    // The alphas add up to 0 here, so there is no weight to divide by, and the white must not come
    // through.
    EXPECT_EQ(o[4] | o[5] | o[6] | o[7], 0) << "a clear block stays clear";
    SDL_FreeSurface(d);
    EXPECT_EQ(area_downscale(s, 0, 1), nullptr);
    EXPECT_EQ(area_downscale(nullptr, 1, 1), nullptr);
    SDL_FreeSurface(s);
}

}  // namespace
