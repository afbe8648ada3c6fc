// What the track editor keeps between frames, and every change a player makes
// to the course in it, as plain functions of the state: the screen turns
// clicks, the wheel and keys into these calls and draws what the state holds.
// No SDL here, so the whole editor runs in tests without a window.
//
// Every state of the course is one the course parser reads back (course_text
// round trips), so it can always be saved, reopened and undone to; edits that
// would leave that ground are refused, with the reason in `refusal`. Problems
// that still parse (a crossing, a corner outside the grid, a goal off the
// axes) are allowed and shown where they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "course/course_check.h"
#include "course/course_picture.h"
#include "course/track_shape.h"
#include "track/track.h"

// A wheel notch scales a corner's radius by this (out and in again lands on
// the same radius only approximately, so radii are rounded to whole cells).
constexpr double kEditorRadiusStep = 1.12;
// The smallest radius the wheel gives: a sharp point is not allowed.
constexpr double kEditorMinRadius = 4;
// Cells a Shift+wheel notch adds to or takes from the road's width.
constexpr double kEditorWidthStep = 4;
// How many changes undo remembers (the oldest go first).
constexpr size_t kEditorUndoSteps = 256;
// How long the course rests unchanged before the full build starts.
constexpr uint32_t kEditorSettleMs = 400;

// The themes and surfaces the editor offers, in the order it steps them.
const std::vector<std::string>& editor_themes();
const std::vector<std::string>& editor_surfaces();

// One change undo can take back: the course before it, and what it was (a
// few words: "move corner 3").
struct EditorStep {
    Course course;
    int32_t selected = -1;
    std::string what;
};

// A corner being dragged: moves while it lasts change the course (and the
// preview) but make one undo step together, taken when it ends.
struct EditorDrag {
    bool active = false;
    int32_t corner = -1;
    double grab_dx = 0, grab_dy = 0;  // from the pointer to the corner, cells
    bool moved = false;
    Course before;
};

// A cheap picture of the road for drawing every frame (while dragging, and
// until the full build is in): the centre line and both edges as polylines
// in cells, a point every few cells. Closed loops (the last point joins the
// first). `rough` when the corners' arcs could not be made (corners too
// close, turning back): then the lines run straight from corner to corner.
struct EditorPoint {
    double x = 0, y = 0;
};
struct EditorPreview {
    std::vector<EditorPoint> centre, left, right;
    bool rough = false;
};

// The full build of one revision of the course: every problem (the shape's
// and the grid's), and when nothing blocks it, the grid, the track and the
// picture.
struct EditorBuild {
    uint64_t revision = 0;
    std::string text;  // the course text it was built from
    std::vector<CourseProblem> problems;
    bool built = false;  // fields, track and picture hold the course
    CourseFields fields;
    Track track;
    CoursePicture picture;
};

// What a save wrote.
struct EditorSaved {
    uint64_t revision = 0;
    std::string text;                     // the course text saved
    std::vector<CourseProblem> problems;  // the full check it was saved with
    bool course_saved = false;            // NAME.course written
    bool saved = false;                   // all three files written
    std::vector<std::string> written;     // the paths written, in order
    std::string error;                    // one line, when not all three were written
};

// How the worker's builds went (for tests and measurements): builds taken
// up, those stopped by a newer change, those finished but of a course the
// editor no longer holds (never shown), and those shown.
struct EditorJobCounts {
    uint32_t started = 0, cancelled = 0, dropped = 0, shown = 0;
};

// The worker that builds and saves in the background (one thread; defined in
// editor_state.cpp).
struct EditorBuildJob;

struct EditorState {
    Course course;
    std::string text;  // course_text(course), kept with it
    std::string path;  // the course file it was opened from, empty for a new course
    std::string name;  // the own-track name it is saved under
    int32_t selected = -1;
    EditorDrag drag;
    // A dragged corner lines up with a neighbour's x or y within this many
    // cells (the screen sets it from its zoom; 0: never).
    double snap = 0;
    std::vector<EditorStep> undo, redo;
    // The undo step wheel notches on one corner add to, until anything else
    // happens ("radius of corner 3"); empty when none is open.
    std::string open_step;
    // Goes up at every change of the course (undo and redo too); a build's
    // result is shown only for the revision it was made of.
    uint64_t revision = 1;
    std::string saved_text;  // the course text as last opened or saved
    bool dirty = false;      // the course differs from saved_text
    // The shape's problems and centre line, refreshed at every change.
    std::vector<CourseProblem> problems;
    std::vector<RouteSample> route;
    EditorPreview preview;
    // Why the last refused change was refused; cleared by the next change.
    std::string refusal;
    // The full build of the course as it is (null when none is in, and as
    // soon as the course changes).
    std::shared_ptr<const EditorBuild> build;
    // The newest build that made a track, of whatever revision: undoing back
    // to its course shows it again without building.
    std::shared_ptr<const EditorBuild> kept;
    // The last save's outcome, kept until the next save.
    std::shared_ptr<const EditorSaved> last_save;
    std::shared_ptr<EditorBuildJob> job;
    uint64_t requested_revision = 0;  // the newest revision a build was asked for
    uint64_t settle_revision = 0;     // for editor_build_due
    uint32_t settle_since = 0;
};

// A new course to start from: a small sound circuit that builds with no
// problem, named `name`.
EditorState editor_new_course(const std::string& name);
// Opens course text; false with the parser's message (the state unchanged).
// `path` names the file it came from (may be empty); the name is the own-
// track name of its stem when `name` is empty.
bool editor_open(EditorState& s, const std::string& text, const std::string& path, const std::string& name,
                 std::string& error);
// Reads and opens a .course file; false with one line on a missing, huge or
// bad file.
bool editor_open_file(EditorState& s, const std::string& path, std::string& error);

// The corner nearest (x, y) within `reach` cells, -1 none.
int32_t editor_corner_at(const Course& course, double x, double y, double reach);
// Where the goal line is drawn: its middle, and the straight's direction.
bool editor_goal_point(const Course& course, double& x, double& y, double& dx, double& dy);
// The goal line is within `reach` cells of (x, y).
bool editor_goal_at(const Course& course, double x, double y, double reach);

void editor_select(EditorState& s, int32_t corner);  // -1 none

// A corner at (x, y), put into the lap between the two corners whose straight
// passes nearest; it takes their road and a radius that fits. Its index, or
// -1 when refused (the most corners, or too far off the grid). It is selected.
int32_t editor_add_corner(EditorState& s, double x, double y);
// Moves a corner in one step (arrow keys); false when refused.
bool editor_move_corner(EditorState& s, int32_t corner, double x, double y);
// A drag: begins on a corner with the pointer at (x, y); each move puts the
// corner where the pointer is (keeping the grab offset); the end makes the
// whole drag one undo step (none when nothing moved); a cancel puts it back.
// Any other change while a drag is on ends the drag first, as its own step.
bool editor_begin_drag(EditorState& s, int32_t corner, double x, double y);
bool editor_drag_to(EditorState& s, double x, double y);
void editor_end_drag(EditorState& s);
void editor_cancel_drag(EditorState& s);
// A corner's radius: set (false when outside kEditorMinRadius .. the grid's
// longer side), or stepped by wheel notches (clamped; false when already at
// the bound). Notches on the same corner one after another are one undo step.
bool editor_set_radius(EditorState& s, int32_t corner, double radius);
bool editor_step_radius(EditorState& s, int32_t corner, int notches);
// The road's width from a corner on: that corner and those after it that had
// its width (up to the next change of width), as a road statement sets it.
// Set (false outside kCourseMinRoad .. kCourseMaxRoad) or stepped by notches.
bool editor_set_width(EditorState& s, int32_t corner, double width);
bool editor_step_width(EditorState& s, int32_t corner, int notches);
// Deletes a corner; refused below three corners, since a course of fewer is
// not a course the parser reads (nothing would be left to show a problem on).
bool editor_delete_corner(EditorState& s, int32_t corner);

bool editor_set_theme(EditorState& s, const std::string& theme);
bool editor_set_surface(EditorState& s, const std::string& surface);
// Steps through editor_themes() / editor_surfaces(), wrapping.
void editor_step_theme(EditorState& s, int step);
void editor_step_surface(EditorState& s, int step);
// The grid's size in cells; refused outside the format's bounds, below a
// corner's radius, or when a corner, water or scenery would end up far off the
// grid (corners just off it are allowed and shown).
bool editor_set_grid_size(EditorState& s, int32_t width, int32_t height);
// The goal line on the straight leaving `corner`, at `fraction` (0 < f < 1)
// of it. A straight off the grid's axes is allowed and shown as a problem.
bool editor_set_goal(EditorState& s, int32_t corner, double fraction);
// The goal on the straight nearest (x, y), where it passes it.
bool editor_place_goal(EditorState& s, double x, double y);

bool editor_undo(EditorState& s);
bool editor_redo(EditorState& s);

// The problems to show now: the shape's, and the grid's when the build of
// this revision is in.
std::vector<CourseProblem> editor_problems(const EditorState& s);
// The preview of a course (also kept in s.preview at every change).
EditorPreview editor_preview(const Course& course);

// Call every frame: true when the course has rested kEditorSettleMs since it
// last changed, no drag is on, and its build has not been asked for yet.
bool editor_build_due(EditorState& s, uint32_t now_ms);
// Asks for the full build of the course as it is now, on a thread of its own
// painting on up to `threads`; a build of an older revision still running is
// cancelled (its result never shows).
void editor_start_build(EditorState& s, unsigned threads);
// Takes what the worker has finished: a build of the current revision goes
// to s.build, a save's outcome to s.last_save (and saved_text and dirty);
// anything older is dropped. True when either changed.
bool editor_poll(EditorState& s);
EditorJobCounts editor_job_counts(const EditorState& s);
// A build or save is asked for or running, or its result not yet polled.
bool editor_busy(const EditorState& s);
// Waits until the worker is idle, then polls (tests, and a save on quitting).
void editor_wait(EditorState& s);

// Saves in the background: the course to NAME.course in `folder` (which ends
// in a separator, or is empty), and when it is a sound track, its picture and
// grid beside it. A newer change never cancels a save. The outcome comes
// with editor_poll in s.last_save: `saved` when all three are written, else
// `error` says in one line why not (a blocking problem: only the course was
// written; a folder that cannot be written: the file it failed on).
void editor_start_save(EditorState& s, const std::string& folder, unsigned threads);
// The same, waiting for it; true when all three files were written.
bool editor_save(EditorState& s, const std::string& folder, unsigned threads, std::string& error);
