// The track editor's changes against EditorState, without a window.
#include "frontend/editor_state.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorState, NewCourseIsSoundAndBuilds) {
    EditorState s = editor_new_course("first");
    EXPECT_TRUE(s.problems.empty()) << s.problems.front().text;
    EXPECT_FALSE(s.preview.rough);
    EXPECT_GT(s.preview.centre.size(), 100u);
    editor_start_build(s, 2);
    editor_wait(s);
    ASSERT_TRUE(s.build);
    EXPECT_TRUE(s.build->built);
    EXPECT_TRUE(s.build->problems.empty()) << s.build->problems.front().text;
}

}  // namespace
