/*
 * Checks how output height becomes a scale and how a font size times that scale becomes whole
 * pixels.
 */
#include <gtest/gtest.h>

#include "render/font_set.h"

TEST(FontScale, PhysScaleFollowsOutputHeight) {
    EXPECT_DOUBLE_EQ(phys_scale_for_height(0), 1.0);
    EXPECT_DOUBLE_EQ(phys_scale_for_height(-5), 1.0);
    EXPECT_DOUBLE_EQ(phys_scale_for_height(720), 1.0);
    // 720 rows are scale 1, so 1440 / 720 = 2.0.
    EXPECT_DOUBLE_EQ(phys_scale_for_height(1440), 2.0);
}

TEST(FontScale, PixelSizeRoundsAndNeverGoesBelowSix) {
    EXPECT_EQ(font_pixel_size(13, 2.0), 26);
    EXPECT_EQ(font_pixel_size(13, 0.4), 6);   // 5.2 rounds to 5, raised to 6
    EXPECT_EQ(font_pixel_size(13, 1.5), 20);  // 19.5 rounds up
    EXPECT_EQ(font_pixel_size(96, 1.0), 96);
}
