// The track editor's changes against EditorState, without a window: edits
// and their undo, the bounds, the problems they make, the background build and
// the save.
#include "frontend/editor_state.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_env.h"
#include "track/track_loader.h"

namespace {

namespace fs = std::filesystem;

// The first course's corners (editor_new_course), for the edits below:
//   0 (120,120)  1 (880,120)  2 (880,520)  3 (600,520)  4 (480,380)
//   5 (360,520)  6 (120,520); road 44, radii 60-80, goal on 0-1 at 0.3.
EditorState first() {
    EditorState s = editor_new_course("first");
    EXPECT_TRUE(s.problems.empty()) << s.problems.front().text;
    return s;
}

// The first course at half its size (a lap too short to race, which only
// warns), for the tests that build over and over: a quarter of the cells.
EditorState small() {
    EditorState s;
    std::string error;
    EXPECT_TRUE(editor_open(s,
                            "size 500 320\nroad 22\ncorner 60 60 40\ncorner 440 60 40\ncorner 440 260 40\n"
                            "corner 300 260 30\ncorner 240 190 30\ncorner 180 260 30\ncorner 60 260 40\n"
                            "goal 0 0.3\n",
                            "", "small", error))
        << error;
    EXPECT_FALSE(has_blocking(s.problems));
    return s;
}

bool has_problem(const std::vector<CourseProblem>& problems, CourseProblemKind kind, int32_t corner = -2) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const CourseProblem& p) { return p.kind == kind && (corner == -2 || p.corner == corner); });
}

std::string kinds(const std::vector<CourseProblem>& problems) {
    std::string out;
    for (const CourseProblem& p : problems) out += p.text + "; ";
    return out;
}

// Saves the small course into `folder` as a player who may not write there,
// and returns what the save said: as root (who writes anywhere) in a child
// process that has given root up, else with the folder made read-only.
bool save_as_other(const std::string& folder, std::string& error) {
    if (geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EditorState s = small();
        const bool saved = editor_save(s, folder, 1, error);
        fs::permissions(folder, fs::perms::owner_all);
        return saved;
    }
    // the player must reach the folder, only not write in it
    const fs::perms work = fs::status(test_env::work_dir()).permissions();
    fs::permissions(test_env::work_dir(), fs::perms::others_exec, fs::perm_options::add);
    int out[2];
    if (pipe(out) != 0) return error = "no pipe", true;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string said;
        bool saved = true;
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            said = "cannot give root up";
        } else {
            EditorState s = small();
            saved = editor_save(s, folder, 1, said);
        }
        if (write(out[1], said.data(), said.size()) < 0) saved = true;
        _exit(saved ? 0 : 1);
    }
    close(out[1]);
    char buf[512];
    ssize_t got;
    error.clear();
    while ((got = read(out[0], buf, sizeof buf)) > 0) error.append(buf, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(test_env::work_dir(), work);
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST(EditorState, NewCourseIsSoundAndBuildsWithNoProblem) {
    EditorState s = first();
    EXPECT_EQ(s.name, "first");
    EXPECT_TRUE(s.dirty) << "a new course is not saved anywhere yet";
    EXPECT_FALSE(s.preview.rough);
    EXPECT_GT(s.preview.centre.size(), 100u);
    EXPECT_EQ(s.preview.left.size(), s.preview.centre.size());
    editor_start_build(s, 2);
    editor_wait(s);
    ASSERT_TRUE(s.build);
    EXPECT_TRUE(s.build->built);
    EXPECT_TRUE(s.build->problems.empty()) << kinds(s.build->problems);
    EXPECT_GT(s.build->picture.width, 0);
    EXPECT_EQ(s.build->track.width, 1000);
}

// Each edit, then all undone (the course text back to the byte) and redone.
TEST(EditorState, EveryEditUndoesAndRedoesToTheByte) {
    EditorState s = first();
    const std::string start = s.text;
    struct Edit {
        const char* what;
        std::function<bool(EditorState&)> apply;
    };
    const std::vector<Edit> edits = {
        {"add", [](EditorState& e) { return editor_add_corner(e, 500, 110) == 1; }},
        {"move", [](EditorState& e) { return editor_move_corner(e, 1, 500, 90); }},
        {"radius", [](EditorState& e) { return editor_set_radius(e, 2, 120); }},
        {"wheel radius", [](EditorState& e) { return editor_step_radius(e, 3, -2); }},
        {"width", [](EditorState& e) { return editor_set_width(e, 4, 60); }},
        {"wheel width", [](EditorState& e) { return editor_step_width(e, 0, 3); }},
        {"delete", [](EditorState& e) { return editor_delete_corner(e, 5); }},
        {"theme", [](EditorState& e) { return editor_set_theme(e, "canyon"); }},
        {"surface", [](EditorState& e) { return editor_set_surface(e, "gravel"); }},
        {"grid", [](EditorState& e) { return editor_set_grid_size(e, 1200, 700); }},
        {"goal", [](EditorState& e) { return editor_set_goal(e, 2, 0.5); }},
        {"goal by click", [](EditorState& e) { return editor_place_goal(e, 300, 120); }},
        {"drag",
         [](EditorState& e) {
             return editor_begin_drag(e, 2, 880, 520) && editor_drag_to(e, 900, 540) && (editor_end_drag(e), true);
         }},
    };
    std::vector<std::string> texts{start};
    for (const Edit& e : edits) {
        ASSERT_TRUE(e.apply(s)) << e.what << ": " << s.refusal;
        EXPECT_NE(s.text, texts.back()) << e.what << " changed nothing";
        EXPECT_EQ(s.text, course_text(s.course));
        texts.push_back(s.text);
    }
    ASSERT_EQ(s.undo.size(), edits.size());
    for (size_t i = edits.size(); i-- > 0;) {
        const uint64_t revision = s.revision;
        ASSERT_TRUE(editor_undo(s));
        EXPECT_EQ(s.text, texts[i]) << "undoing " << edits[i].what;
        EXPECT_GT(s.revision, revision);
    }
    EXPECT_FALSE(editor_undo(s));
    EXPECT_EQ(s.text, start);
    for (size_t i = 0; i < edits.size(); ++i) {
        ASSERT_TRUE(editor_redo(s));
        EXPECT_EQ(s.text, texts[i + 1]) << "redoing " << edits[i].what;
    }
    EXPECT_FALSE(editor_redo(s));
    // a new change after undoing drops what could be redone
    editor_undo(s);
    editor_undo(s);
    ASSERT_TRUE(editor_set_theme(s, "dunes"));
    EXPECT_FALSE(editor_redo(s));
    // every text the editor held reads back as a course and builds its route
    for (const std::string& t : texts) {
        Course c;
        std::string error;
        EXPECT_TRUE(parse_course(t, c, error)) << error;
        EXPECT_EQ(course_text(c), t);
    }
}

TEST(EditorState, ADragIsOneUndoStepAndACancelLeavesNone) {
    EditorState s = first();
    const std::string start = s.text;
    ASSERT_TRUE(editor_begin_drag(s, 4, 485, 384));
    for (int k = 1; k <= 30; ++k) ASSERT_TRUE(editor_drag_to(s, 485 + k, 384 - 2 * k));
    EXPECT_TRUE(s.undo.empty()) << "no step while the drag lasts";
    // the grab offset is kept: the corner moved as far as the pointer
    EXPECT_EQ(s.course.corners[4].x, 510);
    EXPECT_EQ(s.course.corners[4].y, 320);
    EXPECT_EQ(s.selected, 4);
    editor_end_drag(s);
    ASSERT_EQ(s.undo.size(), 1u);
    EXPECT_EQ(s.undo.back().what, "move corner 4");
    ASSERT_TRUE(editor_undo(s));
    EXPECT_EQ(s.text, start);

    // a drag that does not move leaves no step; a cancelled one puts it back
    editor_redo(s);
    const std::string moved = s.text;
    editor_begin_drag(s, 1, 880, 120);
    editor_end_drag(s);
    EXPECT_EQ(s.undo.size(), 1u);
    editor_begin_drag(s, 1, 880, 120);
    editor_drag_to(s, 700, 300);
    EXPECT_NE(s.text, moved);
    editor_cancel_drag(s);
    EXPECT_EQ(s.text, moved);
    EXPECT_EQ(s.undo.size(), 1u);

    // wheel notches on one corner make one step; another corner, another
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(editor_step_radius(s, 2, 1));
    EXPECT_EQ(s.undo.size(), 2u);
    ASSERT_TRUE(editor_step_width(s, 2, 1));
    ASSERT_TRUE(editor_step_width(s, 2, 1));
    EXPECT_EQ(s.undo.size(), 3u);
    ASSERT_TRUE(editor_step_radius(s, 3, 1));
    EXPECT_EQ(s.undo.size(), 4u);
    editor_undo(s);
    editor_undo(s);
    editor_undo(s);
    EXPECT_EQ(s.text, moved);

    // a change while the drag is on ends it first, as a step of its own
    const size_t steps = s.undo.size();
    editor_begin_drag(s, 6, 120, 520);
    editor_drag_to(s, 130, 520);
    ASSERT_TRUE(editor_delete_corner(s, 6));
    EXPECT_FALSE(s.drag.active);
    EXPECT_FALSE(editor_drag_to(s, 140, 520));
    EXPECT_EQ(s.undo.size(), steps + 2);
    editor_undo(s);
    editor_undo(s);
    EXPECT_EQ(s.text, moved);

    // a drag lines a corner up with its neighbours within the snap distance
    s.snap = 6;
    editor_begin_drag(s, 1, 880, 120);
    editor_drag_to(s, 884, 124);
    EXPECT_EQ(s.course.corners[1].x, 880);
    EXPECT_EQ(s.course.corners[1].y, 120);
    editor_drag_to(s, 904, 117);
    EXPECT_EQ(s.course.corners[1].x, 904);
    EXPECT_EQ(s.course.corners[1].y, 120);
    editor_end_drag(s);
}

TEST(EditorState, EditsBeyondTheFormatsBoundsAreRefused) {
    EditorState s = first();
    const std::string start = s.text;
    struct Refused {
        const char* what;
        std::function<bool(EditorState&)> apply;
    };
    const std::vector<Refused> refused = {
        {"radius below the least", [](EditorState& e) { return editor_set_radius(e, 0, kEditorMinRadius - 1); }},
        {"radius beyond the grid", [](EditorState& e) { return editor_set_radius(e, 0, 1001); }},
        {"road too narrow", [](EditorState& e) { return editor_set_width(e, 0, kCourseMinRoad - 1); }},
        {"road too wide", [](EditorState& e) { return editor_set_width(e, 0, kCourseMaxRoad + 1); }},
        {"no such corner", [](EditorState& e) { return editor_set_radius(e, 7, 50); }},
        {"grid too small", [](EditorState& e) { return editor_set_grid_size(e, kCourseMinSide - 1, 640); }},
        {"grid too large", [](EditorState& e) { return editor_set_grid_size(e, 8192, 8192); }},
        {"grid leaving corners far off", [](EditorState& e) { return editor_set_grid_size(e, 400, 640); }},
        {"goal at the end", [](EditorState& e) { return editor_set_goal(e, 0, 1); }},
        {"goal on no corner", [](EditorState& e) { return editor_set_goal(e, 9, 0.5); }},
        {"unknown theme", [](EditorState& e) { return editor_set_theme(e, "moon"); }},
        {"unknown surface", [](EditorState& e) { return editor_set_surface(e, "ice"); }},
        {"corner far off", [](EditorState& e) { return editor_add_corner(e, 5000, 100) >= 0; }},
    };
    for (const Refused& r : refused) {
        s.refusal.clear();
        EXPECT_FALSE(r.apply(s)) << r.what;
        EXPECT_FALSE(s.refusal.empty()) << r.what;
        EXPECT_EQ(s.refusal.find('\n'), std::string::npos) << r.what;
        EXPECT_EQ(s.text, start) << r.what;
        EXPECT_TRUE(s.undo.empty()) << r.what;
    }
    // the wheel stops at the bounds: clamped to them, then refused
    for (int k = 0; k < 100 && editor_step_width(s, 0, 1);) ++k;
    EXPECT_EQ(s.course.corners[0].width, kCourseMaxRoad);
    EXPECT_FALSE(editor_step_width(s, 0, 1));
    for (int k = 0; k < 100 && editor_step_radius(s, 3, -1);) ++k;
    EXPECT_EQ(s.course.corners[3].radius, kEditorMinRadius);
    EXPECT_FALSE(editor_step_radius(s, 3, -1));
    // the width runs from the corner on, as far as the road was that wide
    EXPECT_EQ(s.course.corners[6].width, kCourseMaxRoad);
    ASSERT_TRUE(editor_set_width(s, 3, 30));
    EXPECT_EQ(s.course.corners[2].width, kCourseMaxRoad);
    EXPECT_EQ(s.course.corners[6].width, 30);
    ASSERT_TRUE(editor_set_width(s, 5, 50));
    EXPECT_EQ(s.course.corners[4].width, 30);
    EXPECT_EQ(s.course.corners[6].width, 50);

    ASSERT_TRUE(editor_set_radius(s, 0, 400));
    EXPECT_FALSE(editor_set_grid_size(s, 390, 300));
    EXPECT_EQ(s.refusal, "corner 0's radius is larger than that grid");
    EXPECT_FALSE(editor_set_grid_size(s, 400, 300));
    EXPECT_EQ(s.refusal, "corner 1 lies far off the grid") << "the parser's own words";

    // deleting down to three corners, not below
    EditorState d = first();
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(editor_delete_corner(d, 1)) << d.refusal;
    EXPECT_EQ(d.course.corners.size(), 3u);
    const std::string three = d.text;
    EXPECT_FALSE(editor_delete_corner(d, 0));
    EXPECT_EQ(d.refusal, "a track needs at least three corners");
    EXPECT_EQ(d.text, three);
}

// Edits that make a problem the checks find at once, where it is.
TEST(EditorState, ProblemsShowAtTheirPlaceAsThePlayerWorks) {
    struct Case {
        const char* what;
        std::function<bool(EditorState&)> apply;
        CourseProblemKind kind;
        int32_t corner;  // -2: any; else the corner it names
        double x, y;     // about where it is shown (within 80 cells)
        bool blocking;
    };
    const std::vector<Case> cases = {
        // the notch's first corner pulled up through the top straight
        {"crossing", [](EditorState& e) { return editor_move_corner(e, 3, 600, 40); },
         CourseProblemKind::crosses_itself, -1, 600, 120, true},
        {"too tight", [](EditorState& e) { return editor_set_radius(e, 1, 12); }, CourseProblemKind::too_tight, 1, 880,
         120, false},
        {"off the grid", [](EditorState& e) { return editor_move_corner(e, 2, 1040, 520); },
         CourseProblemKind::off_grid, 2, 1040, 520, true},
        {"grid shrunk under a corner", [](EditorState& e) { return editor_set_grid_size(e, 860, 640); },
         CourseProblemKind::off_grid, 1, 880, 120, true},
        {"goal on a slant", [](EditorState& e) { return editor_set_goal(e, 3, 0.5); }, CourseProblemKind::goal, 3, 540,
         450, true},
        {"corners crowded", [](EditorState& e) { return editor_move_corner(e, 5, 440, 460); },
         CourseProblemKind::crowded, -2, 460, 420, true},
    };
    for (const Case& c : cases) {
        EditorState s = first();
        ASSERT_TRUE(c.apply(s)) << c.what << ": " << s.refusal;
        const std::vector<CourseProblem> problems = editor_problems(s);
        auto it = std::find_if(problems.begin(), problems.end(), [&](const CourseProblem& p) {
            return p.kind == c.kind && (c.corner == -2 || p.corner == c.corner);
        });
        ASSERT_NE(it, problems.end()) << c.what << ": " << kinds(problems);
        EXPECT_LT(std::hypot(it->x - c.x, it->y - c.y), 80) << c.what << " at " << it->x << "," << it->y;
        EXPECT_EQ(it->blocking, c.blocking) << c.what;
        EXPECT_FALSE(s.preview.centre.empty()) << c.what << ": still a road to draw";
        // and undoing it clears it
        editor_undo(s);
        EXPECT_TRUE(editor_problems(s).empty()) << c.what << ": " << kinds(editor_problems(s));
    }
}

TEST(EditorState, ACornerGoesIntoTheNearestStraightAndTheGoalStaysPut) {
    EditorState s = first();
    double gx, gy, dx, dy;
    ASSERT_TRUE(editor_goal_point(s.course, gx, gy, dx, dy));
    EXPECT_EQ(dy, 0) << "the first course's goal straight runs across the grid";
    // on the goal's straight, ahead of the goal: the goal keeps its place
    const int32_t at = editor_add_corner(s, 700, 121);
    ASSERT_EQ(at, 1);
    EXPECT_EQ(s.course.corners[1].x, 700);
    EXPECT_EQ(s.course.corners[1].y, 121);
    EXPECT_EQ(s.selected, 1);
    double hx, hy;
    ASSERT_TRUE(editor_goal_point(s.course, hx, hy, dx, dy));
    EXPECT_LT(std::hypot(hx - gx, hy - gy), 8)
        << "the goal moved from " << gx << "," << gy << " to " << hx << "," << hy;
    EXPECT_EQ(s.course.goal_corner, 0);
    // behind it: the goal is now on the straight leaving the new corner
    editor_undo(s);
    ASSERT_EQ(editor_add_corner(s, 200, 119), 1);
    EXPECT_EQ(s.course.goal_corner, 1);
    ASSERT_TRUE(editor_goal_point(s.course, hx, hy, dx, dy));
    EXPECT_LT(std::hypot(hx - gx, hy - gy), 8);
    // deleting the corner again puts it back on the one straight
    ASSERT_TRUE(editor_delete_corner(s, 1));
    EXPECT_EQ(s.course.goal_corner, 0);
    ASSERT_TRUE(editor_goal_point(s.course, hx, hy, dx, dy));
    EXPECT_LT(std::hypot(hx - gx, hy - gy), 8);
    EXPECT_TRUE(s.problems.empty()) << kinds(s.problems);
    // beside a corner, between two straights: the one it lengthens least
    ASSERT_EQ(editor_add_corner(s, 905, 300), 2) << "the right-hand straight, from corner 1 to 2";
    // corners after the new one keep the goal on its straight
    EditorState t = first();
    ASSERT_TRUE(editor_set_goal(t, 2, 0.5));
    ASSERT_EQ(editor_add_corner(t, 500, 100), 1);
    EXPECT_EQ(t.course.goal_corner, 3);
    // the goal by a click: on the straight nearest, where it passes
    ASSERT_TRUE(editor_place_goal(t, 120 + 10, 300));
    EXPECT_EQ(t.course.goal_corner, 7) << "the straight from the last corner back to the first";
    ASSERT_TRUE(editor_goal_point(t.course, hx, hy, dx, dy));
    EXPECT_NEAR(hy, 300, 4);
    EXPECT_EQ(hx, 120);
    EXPECT_TRUE(editor_goal_at(t.course, 125, 302, 6));
    EXPECT_FALSE(editor_goal_at(t.course, 125, 340, 6));
    // hit tests: the corner nearest within the reach
    EXPECT_EQ(editor_corner_at(t.course, 883, 515, 10), 3);
    EXPECT_EQ(editor_corner_at(t.course, 860, 500, 10), -1);
}

// A click never leaves corners crowded where a tighter new corner would
// not be: its radius is chosen to fit.
TEST(EditorState, ANewCornersRadiusFitsWhereAnyRadiusCould) {
    int sound = 0, clicks = 0;
    for (int y = 30; y < 640; y += 50)
        for (int x = 30; x < 1000; x += 50) {
            EditorState s = first();
            const int32_t at = editor_add_corner(s, x, y);
            ASSERT_GE(at, 0) << x << "," << y << ": " << s.refusal;
            ++clicks;
            if (!has_problem(s.problems, CourseProblemKind::crowded)) {
                sound += s.problems.empty();
                continue;
            }
            ASSERT_TRUE(editor_set_radius(s, at, kEditorMinRadius));
            EXPECT_TRUE(has_problem(s.problems, CourseProblemKind::crowded))
                << "a click at " << x << "," << y << " crowded corners a tighter radius would not";
        }
    EXPECT_GT(sound, clicks / 4) << "most clicks near the road give a sound course";
}

// The grid's checks come with the build, and count for the course they were
// made of only.
TEST(EditorState, TheBuildAddsTheGridsProblemsForItsRevisionOnly) {
    EditorState s = small();
    editor_start_build(s, 2);
    editor_wait(s);
    ASSERT_TRUE(s.build);
    EXPECT_FALSE(has_blocking(editor_problems(s)));
    // a change drops the build at once, and the problems are the shape's again
    ASSERT_TRUE(editor_set_radius(s, 1, 6));
    EXPECT_FALSE(s.build);
    EXPECT_TRUE(has_problem(editor_problems(s), CourseProblemKind::too_tight, 1));
    // undoing back to a course that was built shows its build again
    editor_undo(s);
    ASSERT_TRUE(s.build);
    EXPECT_EQ(s.build->text, s.text);

    // a figure eight through its declared crossing: the shape is sound, the
    // progress map finds the shortcut
    std::string error;
    ASSERT_TRUE(editor_open(s,
                            "size 1200 800\nroad 60\nkerb 0\ncorner 150 150 60\ncorner 450 150 60\n"
                            "corner 750 650 60\ncorner 1050 650 60\ncorner 1050 150 60\ncorner 750 150 60\n"
                            "corner 450 650 60\ncorner 150 650 60\ngoal 0 0.2\ncrossing 600 400 200\n",
                            "", "eight", error))
        << error;
    EXPECT_FALSE(has_blocking(s.problems)) << kinds(s.problems);
    editor_start_build(s, 2);
    editor_wait(s);
    ASSERT_TRUE(s.build);
    EXPECT_FALSE(s.build->built);
    EXPECT_TRUE(has_problem(editor_problems(s), CourseProblemKind::shortcut)) << kinds(editor_problems(s));
}

TEST(EditorState, ANewerChangeCancelsTheBuildAndAStaleResultNeverShows) {
    EditorState s = small();
    // a build asked for, then the course changes before it can be taken
    editor_start_build(s, 1);
    ASSERT_TRUE(editor_move_corner(s, 1, 430, 70));
    editor_wait(s);
    EXPECT_FALSE(s.build) << "the build of the course before the change is not shown";
    EXPECT_TRUE(s.kept == nullptr || s.kept->text != s.text);

    EditorJobCounts counts = editor_job_counts(s);
    EXPECT_EQ(counts.started, 1u);
    EXPECT_EQ(counts.dropped, 1u);
    EXPECT_EQ(counts.shown, 0u);

    // builds asked for one after another: the older ones are cancelled or
    // dropped, only the newest course's shows
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(editor_move_corner(s, 1, 430 - 5 * k, 60));
        editor_start_build(s, 2);
        editor_poll(s);
        EXPECT_TRUE(!s.build || s.build->text == s.text) << "only a build of the course as it is shows";
    }
    const std::string last = s.text;
    editor_wait(s);
    ASSERT_TRUE(s.build);
    EXPECT_EQ(s.build->text, last);
    EXPECT_EQ(s.build->revision, s.revision);
    EXPECT_TRUE(s.build->built);
    EXPECT_FALSE(editor_busy(s));
    counts = editor_job_counts(s);
    EXPECT_EQ(counts.shown, 1u);
    EXPECT_EQ(counts.started - 1, counts.cancelled + counts.dropped) << "every older build stopped or dropped";
    EXPECT_LE(counts.started, 1u + 6u);

    // the settle: no build while a drag is on or before the course has rested
    EditorState t = first();
    EXPECT_FALSE(editor_build_due(t, 1000));
    EXPECT_FALSE(editor_build_due(t, 1000 + kEditorSettleMs - 1));
    editor_begin_drag(t, 1, 880, 120);
    editor_drag_to(t, 870, 130);
    EXPECT_FALSE(editor_build_due(t, 5000));
    EXPECT_FALSE(editor_build_due(t, 5000 + kEditorSettleMs)) << "still dragging";
    editor_end_drag(t);
    EXPECT_TRUE(editor_build_due(t, 5000 + kEditorSettleMs));
    editor_start_build(t, 1);
    EXPECT_FALSE(editor_build_due(t, 9000)) << "asked for already";
}

TEST(EditorState, OpensCourseTextAndFilesAndSaysWhatIsWrongWithBadOnes) {
    EditorState s = first();
    const std::string good = s.text;
    std::string error;
    EXPECT_FALSE(editor_open(s, "size 300 200\ncorner 1 2\n", "bad.course", "", error));
    EXPECT_EQ(error, "line 2: cannot read \"corner\"");
    EXPECT_EQ(s.text, good) << "a bad text leaves the course being edited as it was";
    EXPECT_FALSE(editor_open_file(s, "no_such.course", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);

    ASSERT_TRUE(test_env::write_text("Hill Climb (2).course", good));
    ASSERT_TRUE(editor_open_file(s, "Hill Climb (2).course", error)) << error;
    EXPECT_EQ(s.name, "Hill_Climb__2_");
    EXPECT_EQ(s.path, "Hill Climb (2).course");
    EXPECT_FALSE(s.dirty);
    EXPECT_TRUE(s.undo.empty());
    ASSERT_TRUE(editor_set_theme(s, "forest"));
    EXPECT_TRUE(s.dirty);
    editor_undo(s);
    EXPECT_FALSE(s.dirty) << "undone back to the file";

    // every shipped course opens, reads back and has no blocking problem
    for (const auto& e : fs::directory_iterator(test_env::game_dir() + "/tracks")) {
        if (e.path().extension() != ".course") continue;
        ASSERT_TRUE(editor_open_file(s, e.path().string(), error)) << error;
        EXPECT_FALSE(has_blocking(s.problems)) << e.path() << ": " << kinds(s.problems);
        EXPECT_FALSE(s.preview.rough) << e.path();
    }
}

TEST(EditorState, SaveWritesATrackThatLoadsAndFailsCleanly) {
    EditorState s = first();
    const std::string folder = test_env::work_dir() + "/tracks/";
    std::string error;
    ASSERT_TRUE(editor_save(s, folder, 2, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(s.dirty);
    ASSERT_TRUE(s.last_save);
    EXPECT_EQ(s.last_save->written,
              (std::vector<std::string>{folder + "first.course", folder + "first.png", folder + "first.trk"}));
    Track track;
    ASSERT_TRUE(load_track(folder + "first.trk", track));
    EXPECT_EQ(track.width, 1000);
    EditorState back;
    ASSERT_TRUE(editor_open_file(back, folder + "first.course", error)) << error;
    EXPECT_EQ(back.text, s.text);

    // an unsound course keeps the player's work: the course, and no track
    ASSERT_TRUE(editor_move_corner(s, 3, 600, 40));
    EXPECT_TRUE(s.dirty);
    const std::string old_grid = test_env::read_text(folder + "first.trk");
    EXPECT_FALSE(editor_save(s, folder, 2, error));
    EXPECT_EQ(error, "the course is saved, but it is not a track yet: the road crosses itself");
    EXPECT_TRUE(s.last_save->course_saved);
    EXPECT_FALSE(s.dirty);
    EXPECT_EQ(test_env::read_text(folder + "first.course"), s.text);
    EXPECT_TRUE(test_env::read_text(folder + "first.trk") == old_grid) << "the track as last built stays";
    editor_undo(s);

    // a folder that cannot be made, and a grid file that cannot be replaced
    ASSERT_TRUE(test_env::write_text("a_file", "x"));
    EXPECT_FALSE(editor_save(s, test_env::work_dir() + "/a_file/tracks/", 2, error));
    EXPECT_EQ(error.rfind("cannot make ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_FALSE(s.last_save->course_saved);
    EXPECT_TRUE(s.dirty);
    fs::remove(folder + "first.trk");
    fs::create_directories(folder + "first.trk/inside");
    EXPECT_FALSE(editor_save(s, folder, 2, error));
    EXPECT_EQ(error.rfind("cannot write " + folder + "first.trk", 0), 0u) << error;

    // a folder the player may not write in
    const std::string locked = test_env::work_dir() + "/locked/";
    fs::create_directories(locked);
    EXPECT_FALSE(save_as_other(locked, error));
    EXPECT_EQ(error.rfind("cannot write " + locked + "small.course: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(fs::is_empty(locked));
}

}  // namespace
