// The .course text: what each statement puts into the record, and a mistake
// named by its line rather than taken for something else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "course/track_shape.h"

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
        // bounds that keep the building of any description small
        {"size 5000 5000\n", "line 7: cannot read \"size\""},
        {"road 201\n", "line 7: cannot read \"road\""},
        {"corner 100 100 30 300\n", "line 7: cannot read \"corner\""},
        {"river 500 0 0 10 10\n", "line 7: cannot read \"river\""},
        {"corner 900 100 30\n", "corner 3 lies far off the grid"},
        {"corner 100 -301 30\n", "corner 3 lies far off the grid"},
        {"corner 1e12 100 30\n", "corner 3 lies far off the grid"},
        {"corner 2e8 2e8 30\n", "corner 3 lies far off the grid"},
        {"corner 100 100 1e9\n", "corner 3 lies far off the grid"},
        {"pool 5000 100 20 20\n", "water or scenery lies far off the grid"},
        {"overhang 100 100 1000\n", "water or scenery lies far off the grid"},
    };
    for (const auto& k : cases) {
        Course c;
        std::string error;
        EXPECT_FALSE(parse_course(kBase + k.extra, c, error)) << k.extra;
        EXPECT_EQ(error, k.message) << k.extra;
    }
}

// However many statements a file holds, the record stays within its bounds.
TEST(CourseParser, CountsAreBounded) {
    std::string many = kBase;
    for (int i = 0; i < 600; ++i) many += "corner 100 100 30\n";
    Course c;
    std::string error;
    EXPECT_FALSE(parse_course(many, c, error));
    EXPECT_LE(c.corners.size(), 512u);
    std::string river = kBase + "river 10";
    for (int i = 0; i < 600; ++i) river += " 10 10";
    EXPECT_FALSE(parse_course(river + "\n", c, error));
    EXPECT_EQ(error, "line 7: cannot read \"river\"");
}

// A lap too long to check quickly is refused before it is sampled.
TEST(CourseParser, AnOverlongLapIsRefused) {
    std::string text = "size 8000 2000\nroad 40\ngoal 0 0.5\n";
    // a zigzag of 40 legs of some 1800 cells
    for (int i = 0; i < 40; ++i)
        text += "corner " + std::to_string(100 + 195 * i) + " " + std::to_string(i % 2 ? 1900 : 100) + " 30\n";
    Course c;
    std::vector<RouteSample> route;
    std::string error;
    ASSERT_TRUE(parse_course(text, c, error)) << error;
    EXPECT_FALSE(build_route(c, route, error));
    EXPECT_EQ(error, "the lap is longer than 50000 cells");
}

}  // namespace

// A course being edited may hold a corner a little beyond its grid; it
// reads, but it does not build.
TEST(CourseParser, ACornerJustOffTheGridReadsButDoesNotBuild) {
    for (const char* corner : {"corner 500 100 30\n", "corner 100 -1 30\n"}) {
        Course c;
        std::string error;
        ASSERT_TRUE(parse_course(kBase + corner, c, error)) << error;
        std::vector<RouteSample> route;
        CourseSpot spot;
        EXPECT_FALSE(build_route(c, route, error, &spot));
        EXPECT_EQ(error, "corner 3 lies off the grid");
        EXPECT_TRUE(spot.known);
        EXPECT_EQ(spot.corner, 3);
    }
}
