// Course descriptions, the shipped tracks' source and the players' (the
// track editor writes them, -build-track reads them). Whatever the text,
// parsing, checking and building end with an answer: a record within the
// parser's bounds whose text reads back as the same record, problems each
// with a reason, and a grid whose goal line and start marker are where the
// builder says, with road only inside the rim.
#include <cmath>
#include <string>
#include <vector>

#include "course/course_check.h"
#include "course/course_figures.h"
#include "course/track_shape.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Course course;
    std::string error;
    if (!parse_course(text, course, error)) {
        FUZZ_CHECK(!error.empty(), "a refusal without a reason");
        return 0;
    }
    FUZZ_CHECK(course.width >= 16 && course.height >= 16 && course.corners.size() >= 3 && course.corners.size() <= 512,
               "%dx%d, %zu corners", course.width, course.height, course.corners.size());
    // what the editor saves reads back as what it had
    const std::string written = course_text(course);
    Course again;
    FUZZ_CHECK(parse_course(written, again, error), "its own text refused: %s", error.c_str());
    FUZZ_CHECK(course_text(again) == written, "its own text read back differently");
    for (const CourseProblem& p : check_course_shape(course))
        FUZZ_CHECK(!p.text.empty() && std::isfinite(p.x) && std::isfinite(p.y), "a problem without a reason or place");
    std::vector<RouteSample> route;
    if (!build_route(course, route, error)) return 0;
    const CourseFigures figures = measure_route(route);
    FUZZ_CHECK(figures.length >= 0 && figures.length <= 60000 && figures.turning_deg >= 0, "lap %f, turning %f",
               figures.length, figures.turning_deg);
    // the grid only for small courses: the fuzzer's time goes to the parser
    if (int64_t{course.width} * course.height > 300 * 300) return 0;
    CourseFields fields;
    Track track;
    for (const CourseProblem& p : check_course_grid(course, fields, track))
        FUZZ_CHECK(!p.text.empty() && std::isfinite(p.x) && std::isfinite(p.y), "a problem without a reason or place");
    if (!build_fields(course, fields, error)) return 0;
    const size_t cells = static_cast<size_t>(fields.width) * fields.height;
    FUZZ_CHECK(fields.cells.size() == cells && fields.edge.size() == cells, "field sizes");
    auto at = [&](int c, int r) { return fields.cells[static_cast<size_t>(r) * fields.width + c]; };
    FUZZ_CHECK(at(fields.start_col, fields.start_row) == '*', "start marker");
    for (int k = 0; k < fields.goal_len; ++k)
        FUZZ_CHECK(at(fields.goal_col + (fields.goal_vertical ? 0 : k),
                      fields.goal_row + (fields.goal_vertical ? k : 0)) == '!',
                   "goal line");
    for (int c = 0; c < fields.width; ++c)
        FUZZ_CHECK(at(c, 0) == 'g' && at(c, fields.height - 1) == 'g', "road on the rim");
    return 0;
}
