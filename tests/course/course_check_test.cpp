// What is wrong with a course, found where it is: each problem the track
// editor shows, on a small course made to have it, and the text a course is
// saved as read back as the same course.
#include "course/course_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "course/track_shape.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// A 900 x 500 rectangle driven clockwise, its goal on the top straight.
const std::string kRectangle =
    "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 150 80\ncorner 1050 650 80\ncorner 150 650 80\n"
    "goal 0 0.3\n";

// Parses and checks in one go, dropping the fields and track the check fills. A function that
// returns a value cannot use ASSERT, so text that fails to parse is reported along with its error
// and the check still runs.
std::vector<CourseProblem> problems_of(const std::string& text) {
    Course course;
    std::string error;
    EXPECT_TRUE(parse_course(text, course, error)) << error << "\n" << text;
    CourseFields fields;
    Track track;
    return check_course(course, fields, track);
}

// Puts the list on one line for failure messages. The casts cut fractions off, so 1050.9 prints as
// 1050; an empty list gives an empty string.
std::string kinds(const std::vector<CourseProblem>& problems) {
    std::string out;
    for (const CourseProblem& p : problems)
        out += p.text + " at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + "; ";
    return out;
}

TEST(CourseCheck, ASoundCourseHasNoProblemsAndBuilds) {
    Course course;
    std::string error;
    ASSERT_TRUE(parse_course(kRectangle, course, error)) << error;
    CourseFields fields;
    Track track;
    const std::vector<CourseProblem> problems = check_course(course, fields, track);
    EXPECT_TRUE(problems.empty()) << kinds(problems);
    EXPECT_EQ(track.width, 1200);
    // A loose lower bound: the centre line is 2 * (740 + 340) of straights plus 2 * pi * 80 of
    // arcs, about 2663 cells.
    EXPECT_GT(track.progress_max, 1500);
}

TEST(CourseCheck, EachProblemIsFoundWhereItIs) {
    const struct {
        const char* what;
        std::string text;
        CourseProblemKind kind;
        bool blocking;
        // Counted from 0 in the order of the corner statements: in the first row, 3 is the fourth
        // one, at 150,900.
        int corner;     // -1: any
        // In grid cells. Crowded corners at 1050,150 and 1050,250 are shown midway, at 1050,200; a
        // goal at 0.5 between 150,150 and 1050,250 is shown at 600,200.
        double x, y;    // where it is shown
        // About 1 where the spot is a definite point. The road off the left edge runs down x = 20
        // from y = 150 to 650, so 260 around y = 400 takes a report from anywhere along it.
        double within;  // cells
    } cases[] = {
        {"a corner outside the grid",
         "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 150 80\ncorner 1050 650 80\ncorner 150 900 80\n"
         "goal 0 0.3\n",
         CourseProblemKind::off_grid, true, 3, 150, 900, 1},
        {"road running off the grid",
         "size 1200 800\nroad 60\ncorner 20 150 80\ncorner 1050 150 80\ncorner 1050 650 80\ncorner 20 650 80\n"
         "goal 0 0.3\n",
         CourseProblemKind::off_grid, true, -1, 20, 400, 260},
        {"a corner too tight for its width",
         "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 150 20\ncorner 1050 650 80\ncorner 150 650 80\n"
         "goal 0 0.3\n",
         CourseProblemKind::too_tight, false, 1, 1050, 150, 1},
        {"corners too close for their arcs",
         "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 150 80\ncorner 1050 250 80\ncorner 150 650 80\n"
         "goal 0 0.3\n",
         CourseProblemKind::crowded, true, 1, 1050, 200, 1},
        {"a corner turning back on itself",
         "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 150 80\ncorner 1050 650 80\n"
         "corner 1040 250 80\ncorner 150 650 80\ngoal 0 0.3\n",
         CourseProblemKind::crowded, true, 2, 1050, 650, 1},
        {"the road crossing itself (a bow tie)",
         "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 650 80\ncorner 1050 150 80\ncorner 150 650 80\n"
         "goal 1 0.5\n",
         CourseProblemKind::crosses_itself, true, -1, 600, 400, 90},
        {"a goal straight off the axes",
         "size 1200 800\nroad 60\ncorner 150 150 80\ncorner 1050 250 80\ncorner 1050 650 80\ncorner 150 650 80\n"
         "goal 0 0.5\n",
         CourseProblemKind::goal, true, 0, 600, 200, 1},
        {"a lap too short",
         "size 600 400\nroad 50\ncorner 100 100 40\ncorner 400 100 40\ncorner 400 300 40\ncorner 100 300 40\n"
         "goal 0 0.5\n",
         CourseProblemKind::lap_short, false, -1, 250, 100, 2},
        // A figure eight: its crossing is declared, so the road may meet
        // itself there, but the progress map then skips the second loop.
        {"a shortcut through a crossing",
         "size 1200 800\nroad 60\nkerb 0\ncorner 150 150 60\ncorner 450 150 60\ncorner 750 650 60\ncorner 1050 650 60\n"
         "corner 1050 150 60\ncorner 750 150 60\ncorner 450 650 60\ncorner 150 650 60\ngoal 0 0.2\n"
         "crossing 600 400 200\n",
         CourseProblemKind::shortcut, true, -1, 600, 400, 80},
    };
    for (const auto& k : cases) {
        const std::vector<CourseProblem> problems = problems_of(k.text);
        bool found = false;
        // One problem must match on every count at once; others beside it are allowed, since one
        // fault in a course can bring on more.
        for (const CourseProblem& p : problems)
            found |= p.kind == k.kind && p.blocking == k.blocking && (k.corner < 0 || p.corner == k.corner) &&
                     std::hypot(p.x - k.x, p.y - k.y) <= k.within && !p.text.empty();
        EXPECT_TRUE(found) << k.what << ": found " << kinds(problems);
        // Looks at the whole list, so a row marked as not blocking also fails if some other
        // problem in its course blocks.
        EXPECT_EQ(has_blocking(problems), k.blocking) << k.what << ": " << kinds(problems);
    }
}

// A road that crosses itself in several places is shown in each of them,
// not once per sample of the route.
TEST(CourseCheck, ProblemsAreListedOncePerPlace) {
    // The leg from 1450,100 back to 150,700 cuts five earlier legs, near 471,551, 550,515,
    // 800,400, 1050,285 and 1129,248. The first two cuts and the last two are each under 90 cells
    // apart and may be listed as one place, which leaves three.
    const std::vector<CourseProblem> problems = problems_of(
        "size 1600 800\nroad 60\ncorner 150 150 60\ncorner 550 650 60\ncorner 550 150 60\ncorner 1050 650 60\n"
        "corner 1050 150 60\ncorner 1450 650 60\ncorner 1450 100 60\ncorner 150 700 60\ngoal 5 0.5\n");
    size_t crossings = 0;
    for (const CourseProblem& p : problems) crossings += p.kind == CourseProblemKind::crosses_itself;
    EXPECT_GE(crossings, 3u) << kinds(problems);
    EXPECT_LE(crossings, kMaxProblemsOfAKind);
}

TEST(CourseCheck, TheTextOfACourseReadsBackAsTheSameCourse) {
    // The second text takes in what the rectangle lacks: widths given for single corners, a kerb
    // changed between corners, fractions, water, a crossing and an overhang.
    std::vector<std::string> texts = {
        kRectangle,
        "size 1000 700\ntheme harbour\nsurface gravel\nroad 50\nkerb 0\ncorner 100.5 100 40 70\nkerb 2.5\n"
        "corner 900 100 40\ncorner 900 600 33.25\ncorner 100 600 40 48\ngoal 2 0.125\n"
        "river 80 -40 300 500 350 1040 300\npool 500 500 60 30\ncrossing 1 2 3\noverhang 400 300 25\n"};
    // Shipped courses are picked up by extension, so a new one is tested without being named here.
    // Their order does not matter, as each text is checked alone.
    for (const auto& entry : fs::directory_iterator(std::string(DUSTLAP_SOURCE_DIR) + "/tracks"))
        if (entry.path().extension() == ".course") {
            std::string text, error;
            ASSERT_TRUE(read_course_file(entry.path().string(), text, error)) << error;
            texts.push_back(text);
        }
    for (const std::string& text : texts) {
        Course a, b;
        std::string error;
        ASSERT_TRUE(parse_course(text, a, error)) << error;
        const std::string written = course_text(a);
        ASSERT_TRUE(parse_course(written, b, error)) << error << "\n" << written;
        // Writing the reread course must give the same text again. The comparison is with the
        // written text, not the source, whose comments and spacing need not survive.
        EXPECT_EQ(course_text(b), written);
        // Stops here on a mismatch, because the loop indexes both lists by the first one's count.
        ASSERT_EQ(a.corners.size(), b.corners.size());
        for (size_t i = 0; i < a.corners.size(); ++i) {
            // Compared exactly, with no tolerance: the writer has to give enough digits for each
            // number to read back as the same value.
            EXPECT_EQ(a.corners[i].x, b.corners[i].x);
            EXPECT_EQ(a.corners[i].y, b.corners[i].y);
            EXPECT_EQ(a.corners[i].radius, b.corners[i].radius);
            EXPECT_EQ(a.corners[i].width, b.corners[i].width);
            EXPECT_EQ(a.corners[i].kerb, b.corners[i].kerb);
        }
        EXPECT_EQ(a.theme, b.theme);
        EXPECT_EQ(a.surface, b.surface);
        EXPECT_EQ(a.goal_corner, b.goal_corner);
        EXPECT_EQ(a.goal_fraction, b.goal_fraction);
        EXPECT_EQ(a.rivers.size(), b.rivers.size());
        EXPECT_EQ(a.pools.size(), b.pools.size());
        EXPECT_EQ(a.overhangs.size(), b.overhangs.size());
        EXPECT_EQ(a.crossings.size(), b.crossings.size());
    }
}

TEST(CourseCheck, ACourseFileLargerThanAnyDescriptionIsNotRead) {
    const std::string path = test_env::work_dir() + "/huge.course";
    {
        std::string text = kRectangle;
        // One byte over the limit. The rectangle ends in a newline, so the padding is a single
        // long comment line and only the size gives a reason to refuse the file.
        text.resize(kMaxCourseBytes + 1, '#');
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        // Closing flushes what is still buffered; read before that, the file could be short enough
        // to pass the limit.
        std::fclose(f);
    }
    std::string text, error;
    EXPECT_FALSE(read_course_file(path, text, error));
    EXPECT_EQ(error, "the file is larger than 1024 kB");
    // A refused file hands over none of its content.
    EXPECT_TRUE(text.empty());
    // A directory exists but is no course file, so it must be refused too; only the refusal is
    // checked, not its message.
    EXPECT_FALSE(read_course_file(test_env::work_dir(), text, error));
    EXPECT_FALSE(read_course_file(test_env::work_dir() + "/none.course", text, error));
    // The calls share one error string, so this is the message of the last call, for the missing
    // file.
    EXPECT_EQ(error, "no such file");
}

}  // namespace
