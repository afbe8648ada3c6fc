// The .course text: what each statement puts into the record, and a mistake
// named by its line rather than taken for something else.
#include <gtest/gtest.h>

#include <string>

#include "track_shape.h"

namespace {

const std::string kBase = "size 400 300\nroad 40\ncorner 50 50 30\ncorner 350 50 30\ncorner 200 250 30\ngoal 0 0.5\n";

TEST(CourseParser, SurfaceAndOverhangsAreRead) {
    Course c;
    std::string error;
    ASSERT_TRUE(parse_course(kBase, c, error)) << error;
    EXPECT_EQ(c.surface, "tarmac");  // unless the course says otherwise
    EXPECT_TRUE(c.overhangs.empty());
    ASSERT_TRUE(parse_course(kBase + "surface snow  # packed\noverhang 120 60 25\n", c, error)) << error;
    EXPECT_EQ(c.surface, "snow");
    ASSERT_EQ(c.overhangs.size(), 1u);
    EXPECT_EQ(c.overhangs[0].x, 120);
    EXPECT_EQ(c.overhangs[0].y, 60);
    EXPECT_EQ(c.overhangs[0].r, 25);
}

TEST(CourseParser, MistakesNameTheirLine) {
    const struct {
        std::string extra, message;
    } cases[] = {
        {"surface lava\n", "line 7: cannot read \"surface\""},
        {"surface\n", "line 7: cannot read \"surface\""},
        {"overhang 10 10 0\n", "line 7: cannot read \"overhang\""},
        {"overhang 10 ten 5\n", "line 7: cannot read \"overhang\""},
        {"bridge 1 2 3\n", "line 7: unknown statement \"bridge\""},
    };
    for (const auto& k : cases) {
        Course c;
        std::string error;
        EXPECT_FALSE(parse_course(kBase + k.extra, c, error)) << k.extra;
        EXPECT_EQ(error, k.message) << k.extra;
    }
}

}  // namespace
