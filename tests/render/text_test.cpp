// Text helpers: sizes in logical pixels, alpha, and the banner's bevel and outline.
#include "render/text.h"

#include <gtest/gtest.h>

#include "render/text_cache.h"
#include "render_harness.h"

namespace {

TEST(TextMaths, BannerOffsetsFollowTheScale) {
    struct Case {
        double scale;
        int bevel, outline;
    };
    // The expected bevel grows with the scale but stays at 2 for 0.5, while the outline narrows
    // from 8 to 2. Scale 0 is expected to give the same as scale 1.
    for (Case c : {Case{1, 2, 4}, Case{1.5, 3, 3}, Case{3, 6, 2}, Case{0.5, 2, 8}, Case{0, 2, 4}}) {
        EXPECT_EQ(banner_bevel_offset(c.scale), c.bevel) << c.scale;
        EXPECT_EQ(banner_outline_width(c.scale), c.outline) << c.scale;
    }
}

TEST(TextMaths, PackedColoursHaveRedInTheLowestByte) {
    // Four different values, so that swapping any two channels would change the packed number.
    EXPECT_EQ(pack_rgba(1, 2, 3, 4), 0x04030201u);
    SDL_Color c = unpack_rgba(0x04030201u);
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.a, 4);
}

using TextDraw = RenderTest;

TEST_F(TextDraw, MeasureDividesByTheScale) {
    open_fonts();
    TextSize none = measure_text(nullptr, "LAP 1", 1.0);
    EXPECT_EQ(none.w, 0);
    EXPECT_EQ(none.h, 0);
    TextSize one = measure_text(fonts.mono90, "GAME OVER", 1.0);
    TextSize unscaled = measure_text(fonts.mono90, "GAME OVER", 0.0);
    TextSize half = measure_text(fonts.mono90, "GAME OVER", 2.0);
    // Keeps the comparisons below from passing on sizes that are all zero.
    EXPECT_GT(one.w, 300);
    EXPECT_EQ(unscaled.w, one.w);
    // Halves round up: a width of 301 at scale 1 must be 151 at scale 2.
    EXPECT_EQ(half.w, (one.w + 1) / 2);
    EXPECT_EQ(half.h, (one.h + 1) / 2);
}

TEST_F(TextDraw, TextAppearsAtItsPositionAndFadesWithAlpha) {
    open_fonts();
    // The opaque and the translucent copy lie 200 rows apart, so one read-back serves both. The
    // empty text and the null font must leave the band around row 600 untouched.
    draw_text(renderer, fonts.mono90, "Last Lap", 100, 200, pack_rgba(255, 255, 255), 1.0, 255);
    draw_text(renderer, fonts.mono90, "Last Lap", 100, 400, pack_rgba(255, 255, 255), 1.0, 128);
    draw_text(renderer, fonts.mono90, "", 100, 600, pack_rgba(255, 255, 255), 1.0, 255);
    draw_text(renderer, nullptr, "x", 700, 600, pack_rgba(255, 255, 255), 1.0, 255);
    read_back();
    TextSize ts = measure_text(fonts.mono90, "Last Lap", 1.0);
    // The region ends at row 360, above the translucent copy at 400, so the box holds the opaque
    // text alone.
    SDL_Rect box = changed_box({0, 0, 1280, 360}, Pixel{0, 0, 0, 255});
    EXPECT_GE(box.x, 100);
    EXPECT_GE(box.y, 200);
    EXPECT_LE(box.x + box.w, 100 + ts.w);
    EXPECT_LE(box.y + box.h, 200 + ts.h);
    EXPECT_GT(box.w, ts.w / 2);
    // Red alone is enough for white text on black. The maximum is taken because smoothed glyph
    // edges are darker than the alpha asked for.
    auto brightest = [&](int y0, int y1) {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 100; x < 100 + ts.w; ++x) best = std::max<int>(best, at(x, y).r);
        return best;
    };
    EXPECT_EQ(brightest(200, 200 + ts.h), 255);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the margin of 2 allows for
    // rounding.
    EXPECT_NEAR(brightest(400, 400 + ts.h), 128, 2);
    EXPECT_EQ(changed_box({0, 560, 1280, 160}, Pixel{0, 0, 0, 255}).w, 0);
}

TEST_F(TextDraw, BannerHasABlackOutlineAndABevelledFace) {
    open_fonts();
    // Every channel of this background is above 10 and its red is below 100, so the scan takes it
    // neither for outline nor for face.
    clear(40, 90, 50);
    const uint32_t base = pack_rgba(238, 185, 35), light = pack_rgba(255, 248, 210), dark = pack_rgba(122, 72, 10);
    draw_banner_text(renderer, fonts.mono90, "I", 600, 200, base, 1.0, light, dark, 255);
    read_back();
    // Walk across the vertical stroke of "I" at mid height.
    TextSize ts = measure_text(fonts.mono90, "I", 1.0);
    const int y = 200 + ts.h / 2;
    int first_black = -1, first_face = -1;
    bool saw_base = false, saw_light = false, saw_dark = false;
    // The walk starts 10 pixels before the text and ends 10 past its measured width, because the
    // outline reaches outside the glyph.
    for (int x = 590; x < 600 + ts.w + 10; ++x) {
        Pixel p = at(x, y);
        if (first_black < 0 && p.r < 10 && p.g < 10 && p.b < 10) first_black = x;
        if (std::abs(p.r - 238) < 3 && std::abs(p.g - 185) < 3 && std::abs(p.b - 35) < 3) saw_base = true;
        // Red above 250 keeps the base colour, with its 238, from passing as the light edge.
        if (p.r > 250 && p.g > 240 && p.b > 180) saw_light = true;
        if (std::abs(p.r - 122) < 6 && std::abs(p.g - 72) < 6 && p.b < 20) saw_dark = true;
        // The dark bevel, with red 122, counts as face here, so first_face is where the outline
        // ends on the left.
        if (first_face < 0 && p.r > 100 && p.g > 50) first_face = x;
    }
    // Checked on its own because a first_black of -1, no outline found, would satisfy the next
    // comparison.
    EXPECT_GE(first_black, 0);
    EXPECT_LT(first_black, first_face);  // the outline lies outside the face
    EXPECT_TRUE(saw_base);
    // the left edge of a vertical stroke faces left: dark; the right edge light
    EXPECT_TRUE(saw_dark);
    EXPECT_TRUE(saw_light);
    // nothing when alpha is 0
    clear(40, 90, 50);
    draw_banner_text(renderer, fonts.mono90, "I", 600, 200, base, 1.0, light, dark, 0);
    read_back();
    // Tolerance 0 catches even a single step of change in a colour channel.
    EXPECT_EQ(changed_box({0, 0, 1280, 720}, Pixel{40, 90, 50, 255}, 0).w, 0);
}

}  // namespace

namespace {

// An unchanged text is the same texture frame after frame; a changed text or
// colour is another; the cache stays bounded and closing the fonts empties it.
TEST_F(TextDraw, UnchangedTextsKeepTheirTextureAndTheCacheIsBounded) {
    open_fonts();
    // Starts the count from zero, so the exact sizes below hold.
    clear_text_cache();
    const CachedText a = cached_text(renderer, fonts.mono14, "12.34", SDL_Color{255, 240, 130, 255});
    ASSERT_NE(a.texture, nullptr);
    EXPECT_EQ(cached_text(renderer, fonts.mono14, "12.34", SDL_Color{255, 240, 130, 255}).texture, a.texture);
    EXPECT_EQ(text_cache_size(), 1u);
    // Each of these three differs from the first entry in one thing, the text, the colour or the
    // font, and each must get its own entry: 1 + 3 = 4.
    cached_text(renderer, fonts.mono14, "12.35", SDL_Color{255, 240, 130, 255});
    cached_text(renderer, fonts.mono14, "12.34", SDL_Color{255, 255, 255, 255});
    cached_text(renderer, fonts.mono20, "12.34", SDL_Color{255, 240, 130, 255});
    EXPECT_EQ(text_cache_size(), 4u);
    EXPECT_EQ(cached_text(renderer, nullptr, "x", SDL_Color{}).texture, nullptr);
    EXPECT_EQ(cached_text(renderer, fonts.mono14, "", SDL_Color{}).texture, nullptr);
    // a running clock makes a new text every frame: old ones leave
    for (int ms = 0; ms < 1000; ++ms)
        cached_text(renderer, fonts.mono20, std::to_string(ms), SDL_Color{255, 240, 130, 255});
    // The loop asked for 1000 different texts. The texture in a may be gone by now, so it is not
    // used again.
    EXPECT_LE(text_cache_size(), 96u);
    close_font_set(fonts);
    // The fonts are closed already, so TearDown must not close them again.
    fonts_open = false;
    EXPECT_EQ(text_cache_size(), 0u);
}

// A kept texture drawn translucent once is drawn opaque again afterwards.
TEST_F(TextDraw, AKeptTextureForgetsAnEarlierAlpha) {
    open_fonts();
    // This first draw puts the texture in the cache at alpha 60. Were that alpha to stick, the
    // second draw would peak near 60 instead of 255.
    draw_text(renderer, fonts.mono90, "8", 100, 100, pack_rgba(255, 255, 255), 1.0, 60);
    clear(0, 0, 0);
    draw_text(renderer, fonts.mono90, "8", 100, 100, pack_rgba(255, 255, 255), 1.0, 255);
    read_back();
    int brightest = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 100; x < 160; ++x) brightest = std::max<int>(brightest, at(x, y).r);
    EXPECT_EQ(brightest, 255);
}

}  // namespace
