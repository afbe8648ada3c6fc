/*
 * Checks how a track picture becomes the JPEG that the report embeds: reduced in size, flattened
 * on white and overlaid with the red line of a ghost lap. The first tests take the pixel steps one
 * by one on tiny images with values that can be worked out by hand. Later ones cover reading
 * traces and track sizes from disk, then run the whole chain through make_entry_picture and decode
 * its JPEG to look for the line. Two further tests cover copying very large surfaces and the
 * in-memory stream.
 */
#include "report/report_picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "report/memory_stream.h"
#include "report_test_util.h"

namespace {

using namespace report_test;

RgbaImage solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {r, g, b, a});
    return img;
}

// No bounds are checked, so callers must pass coordinates inside the image. The pointer is valid
// until the pixel vector changes. The cast keeps the index from overflowing an int.
const uint8_t* pixel(const RgbaImage& img, int x, int y) {
    return &img.pixels[(size_t(y) * img.width + x) * 4];
}

// These are thresholds and not an exact colour, because JPEG coding and the soft rim of the line
// both shift the values.
bool is_line_red(const uint8_t* p) {
    return p[0] > 150 && p[1] < 100 && p[2] < 100;
}

// Decodes the JPEG of an entry picture back to RGBA.
RgbaImage decode_jpeg(const std::vector<uint8_t>& jpeg) {
    // On failure the image is returned without pixels, so callers assert the width before they
    // look at one.
    RgbaImage out;
    SDL_RWops* rw = SDL_RWFromConstMem(jpeg.data(), static_cast<int>(jpeg.size()));
    // The 1 makes SDL_image close the stream even when loading fails. The stream reads straight
    // from the vector, which has to stay alive until then.
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    out.width = rgba->w;
    out.height = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are copied one at a time, because a surface may pad them: pitch can be larger than
        // width * 4.
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        out.pixels.insert(out.pixels.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return out;
}

TEST(ReportPicture, BoxDownscaleAveragesOverlappingSourceRangesAndTruncates) {
    // 3 -> 2 columns: destination 0 takes columns 0-1, destination 1 takes 1-2.
    RgbaImage src;
    src.width = 3;
    src.height = 1;
    src.pixels = {10, 0, 0, 255, 21, 100, 0, 255, 40, 201, 255, 0};
    // The middle column counts in both results. Red gives (10 + 21) / 2 = 15.5, cut to 15, and (21
    // + 40) / 2 = 30.5, cut to 30. Alpha is averaged like a colour, so 255 and 0 give 127.
    RgbaImage out = box_downscale(src, 2, 1);
    ASSERT_EQ(out.pixels.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out.pixels.begin(), out.pixels.begin() + 4), (std::vector<uint8_t>{15, 50, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(out.pixels.begin() + 4, out.pixels.end()),
              (std::vector<uint8_t>{30, 150, 127, 127}));
}

TEST(ReportPicture, OnlyLargePicturesAreReduced) {
    // The longer side is limited to 520 and the other follows in proportion. For 5000 x 3 the
    // height would be 0.3, so it is held at 1 to keep the picture from vanishing.
    struct Case {
        int w, h, want_w, want_h;
    } cases[] = {
        {400, 300, 400, 300}, {520, 100, 520, 100}, {1040, 780, 520, 390}, {780, 1040, 390, 520}, {5000, 3, 520, 1}};
    for (const Case& c : cases) {
        RgbaImage out = fit_report_picture(solid(c.w, c.h, 1, 2, 3, 255));
        EXPECT_EQ(out.width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(out.height, c.want_h) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixels.size(), size_t(c.want_w) * c.want_h * 4);
    }
}

TEST(ReportPicture, FlattenComposesOverWhite) {
    RgbaImage img;
    img.width = 3;
    img.height = 1;
    // The middle pixel has alpha 128, so white contributes 127 / 255. Its green is (100 * 128 +
    // 255 * 127) / 255 = 177.2, cut to 177. Fully transparent becomes white, opaque keeps its
    // colour, and alpha ends as 255 throughout.
    img.pixels = {0, 0, 0, 0, 0, 100, 200, 128, 10, 20, 30, 255};
    flatten_on_white(img);
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{255, 255, 255, 255, 127, 177, 227, 255, 10, 20, 30, 255}));
}

TEST(ReportPicture, DiscCoversItsCentreFullyAndFadesAtTheRim) {
    RgbaImage img = solid(9, 9, 255, 255, 255, 255);
    // Pixel centres lie at half coordinates, so 4.5 is the exact middle of pixel 4. Coverage is
    // radius + 0.5 - distance, held between 0 and 1.
    stamp_disc(img, 4.5, 4.5, 1.2);
    EXPECT_EQ(std::vector<uint8_t>(pixel(img, 4, 4), pixel(img, 4, 4) + 4), (std::vector<uint8_t>{220, 30, 30, 255}));
    // Distance 1 from the centre: coverage 0.7.
    EXPECT_EQ(pixel(img, 5, 4)[0], std::lround((220 - 255) * 0.7 + 255));
    EXPECT_EQ(pixel(img, 5, 4)[1], std::lround((30 - 255) * 0.7 + 255));
    // Distance 2 is beyond radius + half a pixel.
    EXPECT_EQ(pixel(img, 6, 4)[1], 255);
    EXPECT_EQ(pixel(img, 0, 0)[1], 255);
    // Discs partly or wholly outside the picture are clipped.
    stamp_disc(img, -0.2, 8.9, 1.2);
    // Converting 1e30 to an int is undefined in C++, so the clipping has to work before any such
    // conversion.
    stamp_disc(img, 1e30, -1e30, 1.2);
    EXPECT_TRUE(is_line_red(pixel(img, 0, 8)));
}

TEST(ReportPicture, LineFollowsThePointsInPictureScale) {
    RgbaImage img = solid(100, 50, 255, 255, 255, 255);
    // Track of 10 x 5 cells: one cell is 10 pixels.
    draw_ghost_line(img, {{1.0f, 2.5f}, {9.0f, 2.5f}}, 10, 5);
    // The points land at x = 10 and x = 90 on the line y = 25, so row 24, with its centre at 24.5,
    // is half a pixel away and well covered. The two checks after the loop make sure that nothing
    // is drawn above the line or before its start.
    for (int x = 10; x <= 89; ++x) EXPECT_TRUE(is_line_red(pixel(img, x, 24))) << x;
    EXPECT_EQ(pixel(img, 50, 10)[1], 255);
    EXPECT_EQ(pixel(img, 5, 24)[1], 255);
}

TEST(ReportPicture, WildSamplesStayCheap) {
    RgbaImage img = solid(100, 100, 255, 255, 255, 255);
    const float big = std::numeric_limits<float>::max();
    // Segments spanning the whole float range through the picture, and far
    // beyond it, must neither hang nor write outside.
    draw_ghost_line(img, {{-big, 5.0f}, {big, 5.0f}, {big, -big}, {1e20f, 1e20f}, {5.0f, 5.0f}}, 10, 10);
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) red += is_line_red(pixel(img, x, y));
    EXPECT_GT(red, 0);
}

TEST(ReportPicture, GhostPointsFromTraceFiles) {
    std::vector<CarState> lap = ring_lap();
    std::vector<CarState> ten(lap.begin(), lap.begin() + 10);
    CarState nan_state;
    nan_state.x = std::nan("");
    std::vector<CarState> with_nan = {lap[0], nan_state, lap[1]};
    // The count is what the header claims and records is what the file really holds. The smaller
    // one wins, except that a count above ten million makes the whole trace unusable. A sample
    // with a NaN coordinate is skipped without ending the read.
    struct Case {
        const char* what;
        uint32_t count;
        std::vector<CarState> records;
        size_t want;
    } cases[] = {
        {"count 0", 0, ten, 0},
        {"count above ten million", 10000001, ten, 0},
        {"short file keeps what it holds", 1000, ten, 10},
        {"extra records beyond the count are ignored", 5, ten, 5},
        {"whole lap (several read chunks)", 5000, std::vector<CarState>(9000, lap[3]), 5000},
        {"undrawable samples are dropped", 3, with_nan, 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_raw_trace("g.trace", 0, c.count, c.records));
        std::vector<GhostPoint> pts = read_ghost_points("g.trace");
        EXPECT_EQ(pts.size(), c.want) << c.what;
        // The last point can be compared with the last record only if no record was ignored or
        // dropped. Among these cases that holds for the short file alone.
        if (!pts.empty() && c.want == c.records.size()) {
            EXPECT_FLOAT_EQ(pts.back().x, static_cast<float>(c.records.back().x)) << c.what;
            EXPECT_FLOAT_EQ(pts.back().y, static_cast<float>(c.records.back().y)) << c.what;
        }
    }
    EXPECT_TRUE(read_ghost_points("missing.trace").empty());
    // A FIFO would block a reader forever; a folder reads as nothing.
    std::remove("fifo.trace");
    ASSERT_EQ(mkfifo("fifo.trace", 0600), 0);
    EXPECT_TRUE(read_ghost_points("fifo.trace").empty());
    std::filesystem::create_directory("folder.trace");
    EXPECT_TRUE(read_ghost_points("folder.trace").empty());
    // The explicit length is needed because the text contains zero bytes, at which the string
    // would otherwise end. Six bytes stop inside the header.
    ASSERT_TRUE(test_env::write_text("short_header.trace", std::string("\x0a\0\0\0\x05\0", 6)));
    EXPECT_TRUE(read_ghost_points("short_header.trace").empty());
}

TEST(ReportPicture, TrackSizeNeedsTwoPositiveIntegers) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {{"20 15\n....", true, 20, 15}, {"\n  7\n3", true, 7, 3}, {"0 5\n", false, 0, 0},
                 {"5 -1\n", false, 0, 0},       {"x 5\n", false, 0, 0},   {"12", false, 0, 0}};
    // Leading blanks and line breaks are skipped and text after the two numbers is ignored. After
    // a failure nothing is assumed about w and h.
    for (const Case& c : cases) {
        ASSERT_TRUE(test_env::write_text("t.trk", c.text));
        int w = -9, h = -9;
        EXPECT_EQ(read_track_size("t.trk", w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
    int w, h;
    EXPECT_FALSE(read_track_size("no_such.trk", w, h));
}

int count_red(const RgbaImage& img) {
    int red = 0;
    for (size_t p = 0; p + 3 < img.pixels.size(); p += 4) red += is_line_red(&img.pixels[p]);
    return red;
}

TEST(ReportPicture, EntryPictureDrawsTheLineOnlyWhenTraceAndTrackAreUsable) {
    clear_world();
    ASSERT_TRUE(write_ring_picture("ring.png", 400, 300));
    ASSERT_TRUE(test_env::write_text("ring.trk", ring_track_text()));
    ASSERT_TRUE(test_env::write_text("broken.trk", "ring\n"));
    std::vector<CarState> lap = ring_lap();
    // Only the top straight: the first quarter of the lap.
    std::vector<CarState> top(lap.begin(), lap.begin() + 130);
    ASSERT_TRUE(write_raw_trace("full.trace", 10, lap.size(), lap));
    ASSERT_TRUE(write_raw_trace("short.trace", 10, lap.size(), top));
    ASSERT_TRUE(write_raw_trace("zero.trace", 10, 0, lap));
    ASSERT_TRUE(write_raw_trace("huge.trace", 10, 10000001, lap));

    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    struct Case {
        const char* ghost;
        const char* track;
        bool line;
        bool bottom_drawn;
    } cases[] = {
        {"full.trace", "ring.trk", true, true},
        {"short.trace", "ring.trk", true, false},
        {"zero.trace", "ring.trk", false, false},
        {"huge.trace", "ring.trk", false, false},
        {"", "ring.trk", false, false},
        {"missing.trace", "ring.trk", false, false},
        {"full.trace", "broken.trk", false, false},
        {"full.trace", "missing.trk", false, false},
        {"full.trace", "", false, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg;
        int w = 0, h = 0;
        // A ghost or track that cannot be used is no error: the call succeeds and delivers the
        // plain picture.
        ASSERT_TRUE(make_entry_picture("ring.png", c.ghost, c.track, jpeg, w, h)) << c.ghost << " " << c.track;
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 300);
        RgbaImage img = decode_jpeg(jpeg);
        ASSERT_EQ(img.width, 400);
        // A margin of 100 pixels separates a real line from a few pixels that might be off after
        // JPEG coding.
        EXPECT_EQ(count_red(img) > 100, c.line) << c.ghost << " " << c.track;
        // Middle of the bottom straight: row 11.5 cells = 230 px.
        EXPECT_EQ(is_line_red(pixel(img, 200, 230)), c.bottom_drawn) << c.ghost << " " << c.track;
        if (c.line) {
            // One cell is 20 pixels here, so the middle of the top straight is at 3.5 cells = 70
            // pixels. The cut-off trace reaches it but never the bottom.
            EXPECT_TRUE(is_line_red(pixel(img, 200, 70))) << c.ghost;
        }
    }
    std::vector<uint8_t> jpeg;
    int w = 0, h = 0;
    EXPECT_FALSE(make_entry_picture("missing.png", "full.trace", "ring.trk", jpeg, w, h));
    ASSERT_TRUE(test_env::write_text("not_an_image.png", "hello"));
    EXPECT_FALSE(make_entry_picture("not_an_image.png", "full.trace", "ring.trk", jpeg, w, h));
    EXPECT_TRUE(jpeg.empty());
}

TEST(ReportPicture, TransparentPictureIsFlattenedBeforeEncoding) {
    clear_world();
    // The last argument makes the picture fully transparent. JPEG has no alpha, so without
    // flattening the hidden colours would show; the limit of 250 instead of 255 allows for coding
    // loss.
    ASSERT_TRUE(write_ring_picture("clear.png", 1040, 780, 0));
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    std::vector<uint8_t> jpeg;
    int w = 0, h = 0;
    ASSERT_TRUE(make_entry_picture("clear.png", "", "", jpeg, w, h));
    EXPECT_EQ(w, 520);
    EXPECT_EQ(h, 390);
    RgbaImage img = decode_jpeg(jpeg);
    ASSERT_EQ(img.width, 520);
    EXPECT_GE(pixel(img, 100, 100)[0], 250);
    EXPECT_GE(pixel(img, 100, 100)[1], 250);
}

// Rows far apart in memory: row times pitch passes 2 GiB, which an int
// offset turns negative. Only the pages that hold a row are ever touched.
TEST(ReportPicture, RowOffsetsBeyondTwoGibibytesAreCopied) {
    // The area is 2100 * 1048576 = 2202009600 bytes. Row 2048 starts at exactly 2147483648, one
    // more than the largest 32-bit int.
    const int rows = 2100, pitch = 1 << 20;
    const size_t bytes = size_t(rows) * pitch;
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    uint8_t* base = static_cast<uint8_t*>(mem);
    for (int y = 0; y < rows; ++y) {
        uint8_t* px = base + size_t(y) * pitch;
        // The row number is spread over two bytes, so a row copied from the wrong place is
        // noticed: 2047 is stored as 255 and 7, 2048 as 0 and 8.
        px[0] = uint8_t(y);
        px[1] = uint8_t(y >> 8);
        px[2] = 7;
        px[3] = 255;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(mem, 1, rows, 32, pitch, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    RgbaImage img;
    bool ok = rgba_from_surface(s, img);
    // The surface only borrows the memory, so it is freed before the mapping goes. The result is
    // kept in ok so that both are released before an assertion can leave the test, and the checks
    // below read the copy.
    SDL_FreeSurface(s);
    munmap(mem, bytes);
    ASSERT_TRUE(ok);
    ASSERT_EQ(img.width, 1);
    ASSERT_EQ(img.height, rows);
    for (int y : {0, 2047, 2048, rows - 1}) {
        EXPECT_EQ(pixel(img, 0, y)[0], uint8_t(y)) << y;
        EXPECT_EQ(pixel(img, 0, y)[1], uint8_t(y >> 8)) << y;
        EXPECT_EQ(pixel(img, 0, y)[2], 7) << y;
    }
}

TEST(MemoryStream, BehavesLikeAGrowableFile) {
    MemoryStream ms;
    SDL_RWops* rw = open_memory_stream(ms);
    ASSERT_NE(rw, nullptr);
    // As with fwrite, the arguments are object size and count, and the result counts objects, not
    // bytes.
    EXPECT_EQ(SDL_RWwrite(rw, "abcdef", 2, 3), 3u);
    EXPECT_EQ(SDL_RWsize(rw), 6);
    EXPECT_EQ(SDL_RWseek(rw, -1, RW_SEEK_SET), -1);
    EXPECT_EQ(SDL_RWtell(rw), 6);  // a failed seek leaves the cursor
    EXPECT_EQ(SDL_RWseek(rw, -5, RW_SEEK_END), 1);
    char buf[8] = {};
    // Whole objects only: 5 bytes left hold two of size 2.
    EXPECT_EQ(SDL_RWread(rw, buf, 2, 4), 2u);
    EXPECT_STREQ(buf, "bcde");
    EXPECT_EQ(SDL_RWread(rw, buf, 2, 1), 0u);
    EXPECT_EQ(SDL_RWseek(rw, 3, RW_SEEK_CUR), 8);  // beyond the end is allowed
    EXPECT_EQ(SDL_RWread(rw, buf, 1, 1), 0u);
    EXPECT_EQ(SDL_RWwrite(rw, "Z", 1, 1), 1u);  // and the gap fills with zeros
    EXPECT_EQ(ms.bytes, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 0, 0, 'Z'}));
    EXPECT_EQ(SDL_RWseek(rw, 0, RW_SEEK_SET), 0);
    EXPECT_EQ(SDL_RWwrite(rw, "xy", 1, 2), 2u);  // overwriting does not grow
    EXPECT_EQ(ms.bytes.size(), 9u);
    EXPECT_EQ(SDL_RWclose(rw), 0);
    EXPECT_EQ(ms.bytes[0], 'x');  // closing keeps the caller's buffer
    SDL_FreeRW(rw);
}

}  // namespace
