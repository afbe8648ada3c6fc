// A course measured as a circuit: turning, hairpins and straights, on small
// courses whose figures are known, and the figures every shipped course must
// meet to be a circuit rather than a comb of hairpins.
#include "course/course_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "course/track_shape.h"

namespace fs = std::filesystem;

namespace {

CourseFigures figures_of(const std::string& text) {
    Course course;
    std::vector<RouteSample> route;
    std::string error;
    EXPECT_TRUE(parse_course(text, course, error)) << error;
    EXPECT_TRUE(build_route(course, route, error)) << error;
    return measure_route(route);
}

TEST(CourseFigures, ARectangleTurnsOnceWithItsLongSideAsTheStraight) {
    const CourseFigures f = figures_of(
        "size 1000 600\nroad 60\ncorner 100 100 80\ncorner 900 100 80\ncorner 900 500 80\ncorner 100 500 80\n"
        "goal 0 0.5\n");
    EXPECT_NEAR(f.turning_deg, 360, 2);
    EXPECT_EQ(f.hairpins, 0);
    // 800 between corner points, less a radius at each end
    EXPECT_NEAR(f.longest_straight, 800 - 2 * 80, 3);
    EXPECT_NEAR(f.length, 2 * (640 + 240) + 2 * M_PI * 80, 5);
}

// Two right angles close together make a hairpin; the same turn spread over a
// wide loop does not, nor does an S-bend however tight.
TEST(CourseFigures, HairpinsAreTightTurnsOneWay) {
    const std::string base = "size 2000 1200\nroad 60\ngoal 0 0.5\ncorner 100 100 80\ncorner 1700 100 80\n";
    // down the east side, then a tight turn back west and up into the middle
    const CourseFigures tight = figures_of(base +
                                           "corner 1700 1000 45\ncorner 1580 1000 45\ncorner 1580 500 45\n"
                                           "corner 1480 500 45\ncorner 1480 1100 60\ncorner 100 1100 80\n");
    EXPECT_EQ(tight.hairpins, 2);
    const CourseFigures wide = figures_of(base +
                                          "corner 1700 1000 60\ncorner 1100 1000 250\ncorner 1100 500 250\n"
                                          "corner 600 500 250\ncorner 600 1100 60\ncorner 100 1100 80\n");
    EXPECT_EQ(wide.hairpins, 0);
    const CourseFigures esses = figures_of(base +
                                           "corner 1700 1100 60\ncorner 1200 1100 45\ncorner 1150 1000 45\n"
                                           "corner 1050 1000 45\ncorner 1000 1100 45\ncorner 100 1100 80\n");
    EXPECT_EQ(esses.hairpins, 0);
    // the S-bend's turning counts both ways
    EXPECT_GT(esses.turning_deg, 360 + 4 * 50);
}

// Every shipped course: at most four full turns in all over a lap, at most
// four hairpins, and at least one straight of 350 cells.
TEST(CourseFigures, EveryShippedCourseIsACircuit) {
    std::vector<fs::path> courses;
    for (const auto& e : fs::directory_iterator(fs::path(DUSTLAP_SOURCE_DIR) / "tracks"))
        if (e.path().extension() == ".course") courses.push_back(e.path());
    std::sort(courses.begin(), courses.end());
    ASSERT_EQ(courses.size(), 9u);
    for (const fs::path& p : courses) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        Course course;
        std::vector<RouteSample> route;
        std::string error;
        ASSERT_TRUE(parse_course(text.str(), course, error)) << error;
        ASSERT_TRUE(build_route(course, route, error)) << error;
        const CourseFigures f = measure_route(route);
        EXPECT_LE(f.turning_deg, 1440);
        EXPECT_LE(f.hairpins, 4);
        EXPECT_GE(f.longest_straight, 350);
        EXPECT_LE(course.width, 2000);
        EXPECT_LE(course.height, 1250);
    }
}

}  // namespace
