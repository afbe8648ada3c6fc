// Measures course files as circuits: course_figures FILE.course...
// Prints, for each, its grid size, lap length, total turning, hairpins and
// longest straight; exits 1 when a file cannot be built.
#include <cstdio>
#include <string>
#include <vector>

#include "course/course_figures.h"
#include "course/track_shape.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.course...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    std::printf("%-34s %11s %8s %9s %9s %9s\n", "course", "grid", "lap", "turning", "hairpins", "straight");
    for (int i = 1; i < argc; ++i) {
        Course course;
        CourseFields fields;
        std::vector<RouteSample> route;
        std::string error;
        if (!load_course(argv[i], course, fields, error) || !build_route(course, route, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            ++failed;
            continue;
        }
        const CourseFigures f = measure_route(route);
        char grid[32];
        std::snprintf(grid, sizeof grid, "%dx%d", course.width, course.height);
        std::printf("%-34s %11s %8.0f %8.0f\xc2\xb0 %9d %9.0f\n", argv[i], grid, f.length, f.turning_deg, f.hairpins,
                    f.longest_straight);
    }
    return failed ? 1 : 0;
}
