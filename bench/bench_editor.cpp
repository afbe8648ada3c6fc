// One move of a dragged corner in the track editor on each shipped course:
// the shape's checks and the preview, which run at every change while the
// player drags (the full build waits until they stop).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/editor_state.h"

namespace {

const std::vector<std::string>& course_paths() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(std::string(DUSTLAP_SOURCE_DIR) + "/tracks", ec))
            if (e.path().extension() == ".course") out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return paths;
}

// A corner moved a cell back and forth: every iteration is one change.
void BM_EditorDragMove(benchmark::State& state) {
    const size_t index = static_cast<size_t>(state.range(0));
    if (index >= course_paths().size()) {
        state.SkipWithError("no such course");
        return;
    }
    EditorState s;
    std::string error;
    if (!editor_open_file(s, course_paths()[index], error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const CoursePoint p = s.course.corners[1];
    editor_begin_drag(s, 1, p.x, p.y);
    int k = 0;
    for (auto _ : state) {
        editor_drag_to(s, p.x + (k++ % 2), p.y);
        benchmark::DoNotOptimize(s.preview.centre.data());
    }
    editor_cancel_drag(s);
    state.SetLabel(std::filesystem::path(course_paths()[index]).stem().string() + ", " +
                   std::to_string(s.route.size()) + " samples");
}
BENCHMARK(BM_EditorDragMove)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace
