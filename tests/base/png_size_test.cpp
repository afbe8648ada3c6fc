/*
 * Checks how PNG dimensions are read from a file's first bytes and held against the size limits.
 * The tests go from the bottom up: header bytes in a string, then the limits on bare numbers, then
 * whole files on disk, where the messages on stderr count as part of the result.
 */
#include "base/png_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "png_fixture.h"
#include "test_env.h"

namespace {

bool size_of_bytes(const std::string& bytes, uint32_t& w, uint32_t& h) {
    return png_size_from_header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), w, h);
}

TEST(PngSize, ReadsTheHeaderAndRefusesWhatIsNotOne) {
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(size_of_bytes(png_fixture::header_only(30000, 7), w, h));
    EXPECT_EQ(w, 30000u);
    EXPECT_EQ(h, 7u);
    // The signature takes bytes 0 to 7, the IHDR length 8 to 11, its type 12 to 15, the width 16
    // to 19 and the height 20 to 23, so 23 bytes lack just the height's last byte.
    std::string good = png_fixture::header_only(5, 6);
    struct Case {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"empty", ""},
        {"cut before the height", good.substr(0, 23)},
        {"wrong signature", "\x89PNH" + good.substr(4)},
        {"first chunk not IHDR", good.substr(0, 12) + "IDAT" + good.substr(16)},
        {"IHDR of the wrong length", good.substr(0, 11) + "\x0e" + good.substr(12)},
        {"zero width", png_fixture::header_only(0, 6)},
        {"zero height", png_fixture::header_only(6, 0)},
        {"a JPEG", std::string("\xff\xd8\xff\xe0") + std::string(40, '\0')},
    };
    for (const Case& c : bad) {
        // A refused header must leave the outputs alone, so they start from a value that no case
        // contains.
        w = h = 77;
        EXPECT_FALSE(size_of_bytes(c.bytes, w, h)) << c.what;
        EXPECT_EQ(w, 77u) << c.what;
    }
}

// 16384 x 8192 is exactly 134217728 pixels, so one more row is refused although both sides fit. Of
// the squares, 11585 gives 134212225 and passes, while 11586 gives 134235396 and does not.
TEST(PngSize, BoundsAreSixteenKibiPixelsASideAndOneHundredTwentyEightMebiPixels) {
    struct Case {
        uint32_t w, h;
        bool allowed;
    } cases[] = {
        {1, 1, true},         {16384, 8192, true},   {8192, 16384, true},     {16384, 8193, false},
        {16385, 1, false},    {1, 16385, false},     {0xffffffffu, 1, false}, {0xffffffffu, 0xffffffffu, false},
        {11585, 11585, true}, {11586, 11586, false},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_size_allowed(c.w, c.h), c.allowed) << c.w << "x" << c.h;
}

TEST(PngSize, FilesTooLargeGetOneLineOthersAreRefusedQuietly) {
    ASSERT_TRUE(test_env::write_text("big.png", png_fixture::header_only(30000, 30000)));
    ASSERT_TRUE(test_env::write_text("fine.png", png_fixture::header_only(16384, 8192)));
    ASSERT_TRUE(test_env::write_text("text.png", "not a picture"));
    ASSERT_EQ(mkfifo("pipe.png", 0600), 0);  // would block a plain open for ever

    testing::internal::CaptureStderr();
    EXPECT_FALSE(picture_fits_limits("big.png"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "picture big.png: 30000x30000 pixels is too large (at most 16384 a side and 134217728 in all), "
              "not loaded\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(picture_fits_limits("fine.png"));
    for (const char* path : {"text.png", "pipe.png", "missing.png", "."})
        EXPECT_FALSE(picture_fits_limits(path)) << path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
