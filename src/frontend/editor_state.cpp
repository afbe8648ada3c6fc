#include "frontend/editor_state.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/atomic_file.h"
#include "course/own_track_build.h"
#include "course/plane_point.h"
#include "course/track_painter.h"
#include "track/own_tracks.h"

namespace {

// The preview keeps a point every this many cells of the lap at least, and at
// most this many points a line, so drawing it stays cheap on any lap.
constexpr double kPreviewSpacing = 4;
constexpr size_t kPreviewPoints = 2000;
// The goal keeps this share of its straight away from either end.
constexpr double kGoalMargin = 0.05;

using P = PlanePoint;

int32_t corner_count(const Course& c) {
    return static_cast<int32_t>(c.corners.size());
}
int32_t wrap(int32_t i, int32_t n) {
    return (i % n + n) % n;
}
P corner_at(const Course& c, int32_t i) {
    const CoursePoint& p = c.corners[static_cast<size_t>(wrap(i, corner_count(c)))];
    return {p.x, p.y};
}
bool valid_corner(const Course& c, int32_t i) {
    return i >= 0 && i < corner_count(c);
}

// Distance from q to the segment a-b, and where along it (0..1) it passes.
double segment_distance(P q, P a, P b, double& t) {
    const P d = sub(b, a);
    const double l2 = d.x * d.x + d.y * d.y;
    t = l2 > 0 ? std::clamp(((q.x - a.x) * d.x + (q.y - a.y) * d.y) / l2, 0.0, 1.0) : 0;
    return std::hypot(q.x - (a.x + d.x * t), q.y - (a.y + d.y * t));
}

// The straight leaving corner i, from the end of its arc to the start of the
// next one's, as the builder lays it; corner to corner when the arcs overlap.
// How far the road turns at corner k (0 .. pi).
double turn_at(const Course& c, int32_t k) {
    const P u_in = unit(sub(corner_at(c, k), corner_at(c, k - 1)));
    const P u_out = unit(sub(corner_at(c, k + 1), corner_at(c, k)));
    return std::fabs(std::atan2(u_in.x * u_out.y - u_in.y * u_out.x, u_in.x * u_out.x + u_in.y * u_out.y));
}

// How much of each straight beside it corner k's arc takes, as the builder
// lays it (a turn back on itself counts as nearly so).
double tangent_at(const Course& c, int32_t k) {
    return c.corners[static_cast<size_t>(wrap(k, corner_count(c)))].radius * std::tan(std::min(turn_at(c, k), 3.0) / 2);
}

void straight_of(const Course& c, int32_t i, P& a, P& b) {
    auto tangent = [&](int32_t k) { return tangent_at(c, k); };
    const P p = corner_at(c, i), q = corner_at(c, i + 1);
    const P u = unit(sub(q, p));
    const double room = len(sub(q, p)), t0 = tangent(i), t1 = tangent(i + 1);
    if (t0 + t1 >= room) {
        a = p;
        b = q;
        return;
    }
    a = {p.x + u.x * t0, p.y + u.y * t0};
    b = {q.x - u.x * t1, q.y - u.y * t1};
}

// The route of a course whose corners may lie off its grid for now: the
// builder wants them on it, but the centre line does not depend on where the
// grid ends, so it is made on a grid moved and grown to hold them.
bool route_anywhere(const Course& course, std::vector<RouteSample>& route) {
    double x0 = 0, y0 = 0, x1 = course.width, y1 = course.height;
    for (const CoursePoint& p : course.corners) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    std::string error;
    if (x0 == 0 && y0 == 0 && x1 == course.width && y1 == course.height) return build_route(course, route, error);
    Course moved = course;
    moved.width = static_cast<int32_t>(std::ceil(x1 - x0)) + 1;
    moved.height = static_cast<int32_t>(std::ceil(y1 - y0)) + 1;
    for (CoursePoint& p : moved.corners) p.x -= x0, p.y -= y0;
    if (!build_route(moved, route, error)) return false;
    for (RouteSample& r : route) r.x += x0, r.y += y0;
    return true;
}

EditorPreview preview_of(const Course& course, const std::vector<RouteSample>& route) {
    EditorPreview out;
    auto edges = [&](P at, P dir, double half) {
        out.centre.push_back({at.x, at.y});
        // left of the direction of travel as drawn, with y growing downwards
        out.left.push_back({at.x + dir.y * half, at.y - dir.x * half});
        out.right.push_back({at.x - dir.y * half, at.y + dir.x * half});
    };
    if (!route.empty()) {
        const double length = route.back().s;
        const double spacing = std::max(kPreviewSpacing, length / kPreviewPoints);
        double next = 0;
        for (const RouteSample& r : route) {
            if (r.s < next) continue;
            next = r.s + spacing;
            edges({r.x, r.y}, {r.tx, r.ty}, r.half_width);
        }
        return out;
    }
    // Corner to corner, each corner's edges along the bisector of its turn.
    out.rough = true;
    const int32_t n = corner_count(course);
    for (int32_t i = 0; i < n; ++i) {
        const P in = unit(sub(corner_at(course, i), corner_at(course, i - 1)));
        const P o = unit(sub(corner_at(course, i + 1), corner_at(course, i)));
        edges(corner_at(course, i), unit({in.x + o.x, in.y + o.y}), course.corners[static_cast<size_t>(i)].width / 2);
    }
    return out;
}

void refresh(EditorState& s) {
    s.text = course_text(s.course);
    s.dirty = s.text != s.saved_text;
    s.problems = check_course_shape(s.course, &s.route);
    if (!s.route.empty()) {
        s.preview = preview_of(s.course, s.route);
    } else {
        std::vector<RouteSample> route;
        route_anywhere(s.course, route);
        s.preview = preview_of(s.course, route);
    }
    s.build = s.kept && s.kept->text == s.text ? s.kept : nullptr;
}

// The course changed in place (the undo step, if any, is already taken).
void changed(EditorState& s) {
    ++s.revision;
    s.refusal.clear();
    refresh(s);
}

bool refuse(EditorState& s, std::string why) {
    s.refusal = std::move(why);
    return false;
}

void push_undo(EditorState& s, Course before, int32_t selected, std::string what) {
    s.undo.push_back(EditorStep{std::move(before), selected, std::move(what)});
    if (s.undo.size() > kEditorUndoSteps) s.undo.erase(s.undo.begin());
    s.redo.clear();
}

// Makes `next` the course as one undo step called `what`; `merge`: into the
// open step of that name, when it is the one open. False (with the reason)
// when the course would no longer read back; true without a step when nothing
// changes.
bool commit(EditorState& s, Course next, const std::string& what, bool merge = false) {
    // a change in the middle of a drag (a key pressed while the button is
    // held) ends the drag first, as its own step, so the drag never holds a
    // corner that has gone
    if (s.drag.active) editor_end_drag(s);
    const std::string text = course_text(next);
    Course back;
    std::string why;
    if (!parse_course(text, back, why)) return refuse(s, why);
    if (text == s.text) {
        s.refusal.clear();
        return true;
    }
    if (!(merge && s.open_step == what && !s.undo.empty())) push_undo(s, s.course, s.selected, what);
    s.open_step = merge ? what : std::string();
    s.course = std::move(next);
    changed(s);
    return true;
}

std::string numbered(const char* what, int32_t corner) {
    return std::string(what) + " " + std::to_string(corner);
}

double round_cells(double v) {
    return std::round(v);
}

// Where a corner put at (x, y) goes: on a whole cell (finer than a cell means
// nothing on the grid, and whole numbers line straights up exactly), and no
// further off the grid than the parser reads (a grid's size).
P within_reach(const Course& c, double x, double y) {
    const double w = c.width, h = c.height;
    return {std::clamp(std::round(x), -w, 2 * w), std::clamp(std::round(y), -h, 2 * h)};
}

// A dragged corner lines up with a neighbour across or down the grid when it
// comes within `snap` cells of doing so, so straights along the axes (which a
// goal needs) are easy to make.
P snapped(const Course& c, int32_t corner, P q, double snap) {
    if (!(snap > 0)) return q;
    double best_x = snap, best_y = snap;
    P out = q;
    for (int32_t k : {corner - 1, corner + 1}) {
        const P n = corner_at(c, k);
        if (std::fabs(n.x - q.x) <= best_x) best_x = std::fabs(n.x - q.x), out.x = n.x;
        if (std::fabs(n.y - q.y) <= best_y) best_y = std::fabs(n.y - q.y), out.y = n.y;
    }
    return out;
}

double most_radius(const Course& c) {
    return std::max(c.width, c.height);
}

// The fraction of the straight leaving corner i nearest to (x, y), in whole
// hundredths so the course file reads plainly, and how far off it passes.
double goal_fraction_near(const Course& c, int32_t i, P q, double& fraction) {
    P a, b;
    straight_of(c, i, a, b);
    double t;
    const double d = segment_distance(q, a, b, t);
    fraction = std::clamp(std::round(t * 100) / 100, kGoalMargin, 1 - kGoalMargin);
    return d;
}

// After corners were added or removed around the goal: the goal on whichever
// of the straights leaving `candidates` of `next` passes nearest to where it
// was in `was`.
void keep_goal(const Course& was, Course& next, std::initializer_list<int32_t> candidates) {
    double x, y, dx, dy;
    if (!editor_goal_point(was, x, y, dx, dy)) return;
    double nearest = -1;
    for (int32_t i : candidates) {
        double f;
        const double d = goal_fraction_near(next, i, {x, y}, f);
        if (nearest < 0 || d < nearest) {
            nearest = d;
            next.goal_corner = i;
            next.goal_fraction = f;
        }
    }
}

// What has to be in place for the background worker.
EditorBuildJob& job_of(EditorState& s);

}  // namespace

// ---------------------------------------------------------------- the worker

struct EditorJobRequest {
    uint64_t revision = 0;
    Course course;
    std::string text;
    unsigned threads = 1;
    bool save = false;
    OwnTrackFiles files;
    std::shared_ptr<const EditorBuild> prebuilt;  // a build of this text, when one is in
};

// What the worker hands back: a build, a save, or both (a save builds when
// no build of its course is in).
struct EditorJobResult {
    std::shared_ptr<const EditorBuild> build;
    std::shared_ptr<const EditorSaved> save;
};

struct EditorBuildJob {
    std::mutex m;
    std::condition_variable cv;
    // The newest request of each kind waiting; a newer build replaces the
    // waiting one (and cancels a running one), saves are never dropped.
    bool build_waiting = false, save_waiting = false;
    EditorJobRequest build_request, save_request;
    bool running = false;
    std::atomic<bool> cancel{false};
    std::vector<EditorJobResult> done;
    EditorJobCounts counts;
    // The newest build that made a track, which a save of its course takes
    // rather than building again (the worker's own).
    std::shared_ptr<const EditorBuild> last;
    bool quit = false;
    std::thread worker;

    EditorBuildJob() {
        worker = std::thread([this] { run(); });
    }
    ~EditorBuildJob() {
        {
            std::lock_guard<std::mutex> lock(m);
            quit = true;
            cancel = true;
        }
        cv.notify_all();
        worker.join();
    }
    EditorBuildJob(const EditorBuildJob&) = delete;
    EditorBuildJob& operator=(const EditorBuildJob&) = delete;

    void run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [this] { return quit || build_waiting || save_waiting; });
            if (quit) return;
            EditorJobRequest request;
            if (save_waiting) {
                request = std::move(save_request);
                save_waiting = false;
            } else {
                request = std::move(build_request);
                build_waiting = false;
                ++counts.started;
            }
            running = true;
            cancel = false;
            lock.unlock();
            EditorJobResult result;
            if (request.save) {
                // the build just made of this course serves, when there is one
                if (!(request.prebuilt && request.prebuilt->text == request.text) && last && last->text == request.text)
                    request.prebuilt = last;
                result = save(request);
            } else {
                result.build = build(request, &cancel);
            }
            lock.lock();
            running = false;
            if (result.build && result.build->built) last = result.build;
            // a save that built its course did the build waiting for it
            if (result.save && result.build && build_waiting && build_request.text == result.build->text)
                build_waiting = false;
            if (result.build || result.save)
                done.push_back(std::move(result));
            else
                ++counts.cancelled;
            cv.notify_all();
        }
    }

    // Null when cancelled.
    static std::shared_ptr<EditorBuild> build(const EditorJobRequest& q, const std::atomic<bool>* cancelled) {
        auto r = std::make_shared<EditorBuild>();
        r->revision = q.revision;
        r->text = q.text;
        r->problems = check_course_shape(q.course);
        if (has_blocking(r->problems)) return r;
        if (cancelled && *cancelled) return nullptr;
        std::vector<CourseProblem> grid = check_course_grid(q.course, r->fields, r->track);
        r->problems.insert(r->problems.end(), grid.begin(), grid.end());
        if (has_blocking(r->problems)) {
            // what was made of a grid that is no track is not held on to
            r->fields = CourseFields{};
            r->track = Track{};
            return r;
        }
        if (cancelled && *cancelled) return nullptr;
        if (!paint_course_picture(q.course, r->fields, q.threads, r->picture, cancelled)) {
            if (cancelled && *cancelled) return nullptr;
            r->problems.push_back(CourseProblem{CourseProblemKind::unbuildable, true, q.course.width / 2.0,
                                                q.course.height / 2.0, -1, "the picture cannot be painted"});
            return r;
        }
        r->built = true;
        return r;
    }

    static EditorJobResult save(const EditorJobRequest& q) {
        EditorJobResult out;
        std::shared_ptr<const EditorBuild> b = q.prebuilt;
        if (!b || b->text != q.text) out.build = b = build(q, nullptr);
        auto r = std::make_shared<EditorSaved>();
        out.save = r;
        r->revision = q.revision;
        r->text = q.text;
        r->problems = b->problems;
        if (b->built) {
            r->saved = write_own_track(q.files, q.text, b->fields, b->picture, q.threads, r->written, r->error);
            r->course_saved = !r->written.empty();
            return out;
        }
        // Not a track yet: the player's work is kept all the same; the track
        // as last built (if any) stays beside it until the course builds.
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(q.files.course).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) {
            r->error = "cannot make " + folder.string() + ": " + ec.message();
            return out;
        }
        if (!replace_file_atomic(q.files.course, q.text.data(), q.text.size())) {
            r->error = "cannot write " + q.files.course + ": " + save_error_text(errno);
            return out;
        }
        r->written.push_back(q.files.course);
        r->course_saved = true;
        r->error = "the course is saved, but it is not a track yet: " + first_problem_text(r->problems);
        return out;
    }
};

namespace {

EditorBuildJob& job_of(EditorState& s) {
    if (!s.job) s.job = std::make_shared<EditorBuildJob>();
    return *s.job;
}

}  // namespace

// ---------------------------------------------------------------- opening

const std::vector<std::string>& editor_themes() {
    return course_theme_names();
}

const std::vector<std::string>& editor_surfaces() {
    return course_surface_names();
}

EditorState editor_new_course(const std::string& name) {
    // A small circuit to start from: a start straight into a long right
    // hander, a notch in the back straight that makes a hairpin and two
    // kinks, and a lap long enough to race.
    static const char kFirstCourse[] =
        "size 1000 640\n"
        "theme meadow\n"
        "road 44\n"
        "corner 120 120 80\n"
        "corner 880 120 80\n"
        "corner 880 520 80\n"
        "corner 600 520 60\n"
        "corner 480 380 60\n"
        "corner 360 520 60\n"
        "corner 120 520 80\n"
        "goal 0 0.3\n";
    EditorState s;
    std::string error;
    editor_open(s, kFirstCourse, "", name.empty() ? "my_track" : name, error);
    s.saved_text.clear();
    s.dirty = true;
    return s;
}

bool editor_open(EditorState& s, const std::string& text, const std::string& path, const std::string& name,
                 std::string& error) {
    Course course;
    if (!parse_course(text, course, error)) return false;
    EditorState fresh;
    fresh.course = std::move(course);
    fresh.path = path;
    if (!name.empty()) {
        fresh.name = own_track_name_for(name);
    } else {
        fresh.name = own_track_name_for(std::filesystem::path(path).stem().string());
    }
    fresh.job = std::move(s.job);  // the worker goes on; what it had in hand is of the old course
    fresh.kept = nullptr;
    s = std::move(fresh);
    refresh(s);
    // As it reads back, so reopening what was saved is not a change.
    s.saved_text = s.text;
    s.dirty = false;
    s.revision = 1;
    return true;
}

bool editor_open_file(EditorState& s, const std::string& path, std::string& error) {
    std::string text;
    if (!read_course_file(path, text, error)) return false;
    return editor_open(s, text, path, "", error);
}

// ---------------------------------------------------------------- looking

int32_t editor_corner_at(const Course& course, double x, double y, double reach) {
    int32_t best = -1;
    double nearest = reach;
    for (int32_t i = 0; i < corner_count(course); ++i) {
        const CoursePoint& p = course.corners[static_cast<size_t>(i)];
        const double d = std::hypot(p.x - x, p.y - y);
        if (d <= nearest) {
            nearest = d;
            best = i;
        }
    }
    return best;
}

bool editor_goal_point(const Course& course, double& x, double& y, double& dx, double& dy) {
    if (!valid_corner(course, course.goal_corner) || corner_count(course) < 3) return false;
    P a, b;
    straight_of(course, course.goal_corner, a, b);
    x = a.x + (b.x - a.x) * course.goal_fraction;
    y = a.y + (b.y - a.y) * course.goal_fraction;
    const P u = unit(sub(b, a));
    dx = u.x;
    dy = u.y;
    return true;
}

bool editor_goal_at(const Course& course, double x, double y, double reach) {
    double gx, gy, dx, dy;
    if (!editor_goal_point(course, gx, gy, dx, dy)) return false;
    // the line runs across the road, as wide as the road there
    const double half = course.corners[static_cast<size_t>(course.goal_corner)].width / 2;
    const double along = (x - gx) * dx + (y - gy) * dy, across = -(x - gx) * dy + (y - gy) * dx;
    return std::fabs(along) <= reach && std::fabs(across) <= half + reach;
}

std::vector<CourseProblem> editor_problems(const EditorState& s) {
    if (s.build && s.build->text == s.text) return s.build->problems;
    return s.problems;
}

EditorPreview editor_preview(const Course& course) {
    std::vector<RouteSample> route;
    route_anywhere(course, route);
    return preview_of(course, route);
}

// ---------------------------------------------------------------- editing

void editor_select(EditorState& s, int32_t corner) {
    s.selected = valid_corner(s.course, corner) ? corner : -1;
    s.open_step.clear();
}

int32_t editor_add_corner(EditorState& s, double x, double y) {
    const Course& c = s.course;
    const int32_t n = corner_count(c);
    if (c.corners.size() >= kCourseMaxCorners) {
        refuse(s, "a course has at most " + std::to_string(kCourseMaxCorners) + " corners");
        return -1;
    }
    const P q = within_reach(c, x, y);
    if (std::fabs(q.x - x) > 1 || std::fabs(q.y - y) > 1) {
        refuse(s, "that is too far off the grid");
        return -1;
    }
    // into the straight passing nearest; of two as near (beside a corner),
    // the one it lengthens the lap least
    int32_t after = 0;
    double nearest = 0, cost = 0;
    for (int32_t i = 0; i < n; ++i) {
        const P a = corner_at(c, i), b = corner_at(c, i + 1);
        double t;
        const double d = segment_distance(q, a, b, t);
        const double longer = len(sub(q, a)) + len(sub(b, q)) - len(sub(b, a));
        if (i == 0 || d < nearest - 1e-9 || (d < nearest + 1e-9 && longer < cost)) {
            nearest = d;
            cost = longer;
            after = i;
        }
    }
    const CoursePoint& a = c.corners[static_cast<size_t>(after)];
    const CoursePoint& b = c.corners[static_cast<size_t>(wrap(after + 1, n))];
    CoursePoint p;
    p.x = q.x;
    p.y = q.y;
    p.width = a.width;
    p.kerb = a.kerb;
    Course next = c;
    const int32_t at = after + 1;
    p.radius = std::min(a.radius, b.radius);
    next.corners.insert(next.corners.begin() + at, p);
    // No wider than its neighbours, and tight enough that its arc fits on
    // both its straights beside the arcs of the corners at their other ends
    // (whose turns the new corner changes): a click on a sound course gives
    // a sound course wherever a radius can make it one.
    const double half_turn = std::min(turn_at(next, at), 3.0) / 2;
    if (half_turn > 1e-6) {
        const double room_in = len(sub(corner_at(next, at), corner_at(next, at - 1))) - tangent_at(next, at - 1);
        const double room_out = len(sub(corner_at(next, at + 1), corner_at(next, at))) - tangent_at(next, at + 1);
        const double fits = std::floor(std::min(room_in, room_out) / std::tan(half_turn));
        next.corners[static_cast<size_t>(at)].radius = std::clamp(fits, kEditorMinRadius, p.radius);
    }
    if (c.goal_corner > after) ++next.goal_corner;
    // the goal stays where it was: on the straight before the new corner or
    // on the one after it
    if (c.goal_corner == after) keep_goal(c, next, {after, at});
    if (!commit(s, std::move(next), numbered("add corner", at))) return -1;
    s.selected = at;
    return at;
}

bool editor_move_corner(EditorState& s, int32_t corner, double x, double y) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    Course next = s.course;
    const P q = within_reach(s.course, x, y);
    next.corners[static_cast<size_t>(corner)].x = q.x;
    next.corners[static_cast<size_t>(corner)].y = q.y;
    return commit(s, std::move(next), numbered("move corner", corner));
}

bool editor_begin_drag(EditorState& s, int32_t corner, double x, double y) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    if (s.drag.active) editor_end_drag(s);
    const CoursePoint& p = s.course.corners[static_cast<size_t>(corner)];
    s.drag = EditorDrag{true, corner, p.x - x, p.y - y, false, s.course};
    s.selected = corner;
    s.open_step.clear();
    return true;
}

bool editor_drag_to(EditorState& s, double x, double y) {
    if (!s.drag.active || !valid_corner(s.course, s.drag.corner)) return false;
    CoursePoint& p = s.course.corners[static_cast<size_t>(s.drag.corner)];
    const P q =
        snapped(s.course, s.drag.corner, within_reach(s.course, x + s.drag.grab_dx, y + s.drag.grab_dy), s.snap);
    if (q.x == p.x && q.y == p.y) return true;
    p.x = q.x;
    p.y = q.y;
    s.drag.moved = true;
    changed(s);
    return true;
}

void editor_end_drag(EditorState& s) {
    if (!s.drag.active) return;
    EditorDrag drag = std::move(s.drag);
    s.drag = EditorDrag{};
    if (!drag.moved || course_text(drag.before) == s.text) return;
    push_undo(s, std::move(drag.before), drag.corner, numbered("move corner", drag.corner));
}

void editor_cancel_drag(EditorState& s) {
    if (!s.drag.active) return;
    const bool moved = s.drag.moved;
    s.course = std::move(s.drag.before);
    s.drag = EditorDrag{};
    if (moved) changed(s);
}

bool editor_set_radius(EditorState& s, int32_t corner, double radius) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    if (!(radius >= kEditorMinRadius && radius <= most_radius(s.course)))
        return refuse(s, "a radius is " + std::to_string(static_cast<int>(kEditorMinRadius)) + " to " +
                             std::to_string(static_cast<int>(most_radius(s.course))) + " cells");
    Course next = s.course;
    next.corners[static_cast<size_t>(corner)].radius = radius;
    return commit(s, std::move(next), numbered("radius of corner", corner), true);
}

bool editor_step_radius(EditorState& s, int32_t corner, int notches) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    const double now = s.course.corners[static_cast<size_t>(corner)].radius;
    double r = round_cells(now * std::pow(kEditorRadiusStep, notches));
    // a notch always changes a small radius by a cell at least
    if (notches > 0) r = std::max(r, now + 1);
    if (notches < 0) r = std::min(r, now - 1);
    r = std::clamp(r, kEditorMinRadius, most_radius(s.course));
    if (r == now) return refuse(s, notches > 0 ? "the radius is at its largest" : "the radius is at its smallest");
    return editor_set_radius(s, corner, r);
}

bool editor_set_width(EditorState& s, int32_t corner, double width) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    if (!(width >= kCourseMinRoad && width <= kCourseMaxRoad))
        return refuse(s, "a road is " + std::to_string(static_cast<int>(kCourseMinRoad)) + " to " +
                             std::to_string(static_cast<int>(kCourseMaxRoad)) + " cells wide");
    Course next = s.course;
    const double was = next.corners[static_cast<size_t>(corner)].width;
    for (size_t i = static_cast<size_t>(corner); i < next.corners.size() && next.corners[i].width == was; ++i)
        next.corners[i].width = width;
    return commit(s, std::move(next), numbered("road width from corner", corner), true);
}

bool editor_step_width(EditorState& s, int32_t corner, int notches) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    const double now = s.course.corners[static_cast<size_t>(corner)].width;
    const double w = std::clamp(now + notches * kEditorWidthStep, kCourseMinRoad, kCourseMaxRoad);
    if (w == now) return refuse(s, notches > 0 ? "the road is at its widest" : "the road is at its narrowest");
    return editor_set_width(s, corner, w);
}

bool editor_delete_corner(EditorState& s, int32_t corner) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    const int32_t n = corner_count(s.course);
    if (n <= 3) return refuse(s, "a track needs at least three corners");
    Course next = s.course;
    next.corners.erase(next.corners.begin() + corner);
    // The goal's straight, when it ran to or from the deleted corner, is now
    // the one from the corner before it to the one after: the goal stays on
    // it where it was.
    const int32_t g = s.course.goal_corner;
    const int32_t before = wrap(corner - 1, n);
    if (g == corner || g == before) {
        next.goal_corner = before > corner ? before - 1 : before;
        keep_goal(s.course, next, {next.goal_corner});
    } else if (g > corner) {
        next.goal_corner = g - 1;
    }
    if (!commit(s, std::move(next), numbered("delete corner", corner))) return false;
    s.selected = -1;
    return true;
}

bool editor_set_theme(EditorState& s, const std::string& theme) {
    const std::vector<std::string>& names = editor_themes();
    if (std::find(names.begin(), names.end(), theme) == names.end()) return refuse(s, "no theme \"" + theme + "\"");
    Course next = s.course;
    next.theme = theme;
    return commit(s, std::move(next), "theme");
}

bool editor_set_surface(EditorState& s, const std::string& surface) {
    const std::vector<std::string>& names = editor_surfaces();
    if (std::find(names.begin(), names.end(), surface) == names.end())
        return refuse(s, "no surface \"" + surface + "\"");
    Course next = s.course;
    next.surface = surface;
    return commit(s, std::move(next), "surface");
}

namespace {

void step_name(EditorState& s, const std::vector<std::string>& names, const std::string& now, int step,
               bool (*set)(EditorState&, const std::string&)) {
    const int n = static_cast<int>(names.size());
    const auto at = std::find(names.begin(), names.end(), now);
    const int i = at == names.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - names.begin());
    set(s, names[static_cast<size_t>(((i + step) % n + n) % n)]);
}

}  // namespace

void editor_step_theme(EditorState& s, int step) {
    step_name(s, editor_themes(), s.course.theme, step, editor_set_theme);
}

void editor_step_surface(EditorState& s, int step) {
    step_name(s, editor_surfaces(), s.course.surface, step, editor_set_surface);
}

bool editor_set_grid_size(EditorState& s, int32_t width, int32_t height) {
    if (width < kCourseMinSide || height < kCourseMinSide || width > kCourseMaxSide || height > kCourseMaxSide ||
        int64_t{width} * height > kCourseMaxCells)
        return refuse(s, "a grid is " + std::to_string(kCourseMinSide) + " to " + std::to_string(kCourseMaxSide) +
                             " cells a side, and at most " + std::to_string(kCourseMaxCells) + " cells");
    for (size_t i = 0; i < s.course.corners.size(); ++i)
        if (s.course.corners[i].radius > std::max(width, height))
            return refuse(s, "corner " + std::to_string(i) + "'s radius is larger than that grid");
    Course next = s.course;
    next.width = width;
    next.height = height;
    return commit(s, std::move(next), "grid size");
}

bool editor_set_goal(EditorState& s, int32_t corner, double fraction) {
    if (!valid_corner(s.course, corner)) return refuse(s, "no such corner");
    if (!(fraction > 0 && fraction < 1)) return refuse(s, "the goal lies within its straight");
    Course next = s.course;
    next.goal_corner = corner;
    next.goal_fraction = fraction;
    return commit(s, std::move(next), "goal");
}

bool editor_place_goal(EditorState& s, double x, double y) {
    const Course& c = s.course;
    int32_t best = 0;
    double nearest = -1, fraction = 0.5;
    for (int32_t i = 0; i < corner_count(c); ++i) {
        double f;
        const double d = goal_fraction_near(c, i, {x, y}, f);
        if (nearest < 0 || d < nearest) {
            nearest = d;
            best = i;
            fraction = f;
        }
    }
    return editor_set_goal(s, best, fraction);
}

namespace {

// Undo and redo: the course from the top of one list, the course as it is
// onto the other.
bool step_across(EditorState& s, std::vector<EditorStep>& from, std::vector<EditorStep>& to) {
    if (s.drag.active) editor_end_drag(s);
    if (from.empty()) return false;
    EditorStep step = std::move(from.back());
    from.pop_back();
    to.push_back(EditorStep{std::move(s.course), s.selected, step.what});
    s.course = std::move(step.course);
    s.selected = valid_corner(s.course, step.selected) ? step.selected : -1;
    s.open_step.clear();
    changed(s);
    return true;
}

}  // namespace

bool editor_undo(EditorState& s) {
    return step_across(s, s.undo, s.redo);
}

bool editor_redo(EditorState& s) {
    return step_across(s, s.redo, s.undo);
}

// ---------------------------------------------------------------- building

bool editor_build_due(EditorState& s, uint32_t now_ms) {
    if (s.settle_revision != s.revision) {
        s.settle_revision = s.revision;
        s.settle_since = now_ms;
    }
    return !s.drag.active && !s.build && s.requested_revision != s.revision &&
           now_ms - s.settle_since >= kEditorSettleMs;
}

void editor_start_build(EditorState& s, unsigned threads) {
    EditorBuildJob& job = job_of(s);
    s.requested_revision = s.revision;
    {
        std::lock_guard<std::mutex> lock(job.m);
        job.build_request = EditorJobRequest{s.revision, s.course, s.text, std::max(1u, threads), false, {}, {}};
        job.build_waiting = true;
        // what runs now is of an older course (a save is never cancelled:
        // it reads no flag)
        job.cancel = true;
    }
    job.cv.notify_all();
}

void editor_start_save(EditorState& s, const std::string& folder, unsigned threads) {
    EditorBuildJob& job = job_of(s);
    {
        std::lock_guard<std::mutex> lock(job.m);
        job.save_request = EditorJobRequest{
            s.revision, s.course, s.text, std::max(1u, threads), true, own_track_files(folder, s.name), s.build};
        job.save_waiting = true;
    }
    job.cv.notify_all();
}

bool editor_poll(EditorState& s) {
    if (!s.job) return false;
    std::vector<EditorJobResult> done;
    {
        std::lock_guard<std::mutex> lock(s.job->m);
        done.swap(s.job->done);
    }
    bool any = false;
    for (EditorJobResult& r : done) {
        if (r.save) {
            s.last_save = r.save;
            if (r.save->course_saved) s.saved_text = r.save->text;
            s.dirty = s.text != s.saved_text;
            any = true;
        }
        if (!r.build) continue;
        // a build of another course than the one in the editor is never shown
        const bool current = r.build->text == s.text;
        if (!r.save) {
            std::lock_guard<std::mutex> lock(s.job->m);
            ++(current ? s.job->counts.shown : s.job->counts.dropped);
        }
        if (!current) continue;
        // only a track is worth keeping for an undo back to it: the rest
        // is the shape's checks again, which take milliseconds
        if (r.build->built) s.kept = r.build;
        s.build = r.build;
        any = true;
    }
    return any;
}

EditorJobCounts editor_job_counts(const EditorState& s) {
    if (!s.job) return {};
    std::lock_guard<std::mutex> lock(s.job->m);
    return s.job->counts;
}

bool editor_busy(const EditorState& s) {
    if (!s.job) return false;
    std::lock_guard<std::mutex> lock(s.job->m);
    return s.job->running || s.job->build_waiting || s.job->save_waiting || !s.job->done.empty();
}

void editor_wait(EditorState& s) {
    if (!s.job) return;
    {
        std::unique_lock<std::mutex> lock(s.job->m);
        EditorBuildJob& job = *s.job;
        job.cv.wait(lock, [&job] { return !job.running && !job.build_waiting && !job.save_waiting; });
    }
    editor_poll(s);
}

bool editor_save(EditorState& s, const std::string& folder, unsigned threads, std::string& error) {
    editor_start_save(s, folder, threads);
    editor_wait(s);
    if (!s.last_save) {
        error = "nothing was saved";
        return false;
    }
    error = s.last_save->error;
    return s.last_save->saved;
}
