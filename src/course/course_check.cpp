/*
 * Finds what is wrong with a course and returns a list of problems, each with a place, a text and
 * whether it blocks. check_course goes from the corners alone to the route built from them and
 * then to the grid of cells with its lap progress; a blocking problem ends the run before the next
 * stage. The shape half collects through ProblemList, which merges near duplicates and caps each
 * kind, while the grid half stops at its first problem. When a builder refuses the course, its
 * error text becomes the problem's text and also decides its kind.
 */
#include "course/course_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "course/plane_point.h"
#include "track/surface.h"
#include "track/track_loader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Problems of one kind closer than this are one place.
constexpr double kSamePlace = 100;
// As the builder: a corner may turn at most this much, and parts of the
// route keep this much wall between them.
constexpr double kMostTurn = kPi * 0.95;
constexpr double kMinWall = 16;
// In cells along the centre line; a longer lap is a blocking problem, while one that is too short
// is only a warning.
constexpr double kMaxLapCells = 50000;

using P = PlanePoint;

// The values arrive as doubles, so a corner index must be printed with %.0f and not %d. Values the
// format does not use are ignored, and text beyond 199 characters is cut off.
std::string format(const char* fmt, double a = 0, double b = 0, double c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// Writes into the caller's vector, which must outlive it, and keeps one score per entry beside it.
// Nothing else may add or remove entries meanwhile, or the scores no longer match their problems.
class ProblemList {
  public:
    explicit ProblemList(std::vector<CourseProblem>& out) : out_(out) {}
    // Adds unless a problem of the kind is listed near the place already (a
    // lower `score` moves that one here: the place where it is worst), or the
    // kind has its fill.
    void add(CourseProblemKind kind, bool blocking, double x, double y, int32_t corner, std::string text,
             double score = 0) {
        // Counts the entries of this kind that are not the same place. Since the kind never grows
        // past its limit here, a full kind can still have an entry moved to a worse place, and
        // only a new place is dropped.
        size_t same = 0;
        for (size_t i = 0; i < out_.size(); ++i) {
            CourseProblem& p = out_[i];
            if (p.kind != kind) continue;
            // Only problems without a corner (index -1) merge by distance. Two corners 50 cells
            // apart with the same fault stay two entries, each naming its own corner.
            if (corner < 0 && p.corner < 0 && std::hypot(p.x - x, p.y - y) < kSamePlace) {
                if (score < scores_[i]) {
                    p = CourseProblem{kind, blocking, x, y, corner, std::move(text)};
                    scores_[i] = score;
                }
                return;
            }
            if (++same >= kMaxProblemsOfAKind) return;
        }
        out_.push_back(CourseProblem{kind, blocking, x, y, corner, std::move(text)});
        scores_.resize(out_.size(), 0);
        scores_.back() = score;
    }

  private:
    std::vector<CourseProblem>& out_;
    // Declared after out_ because its starting size is read from it: entries already in the vector
    // get a score of 0.
    std::vector<double> scores_ = std::vector<double>(out_.size(), 0);
};

// Takes any index and wraps it round the loop: with 5 corners, -1 gives (-1 + 5) % 5 = 4 and 5
// gives 0. There must be at least one corner, as the count is the divisor.
P corner_at(const Course& c, int i) {
    const int n = static_cast<int>(c.corners.size());
    const CoursePoint& p = c.corners[static_cast<size_t>((i % n + n) % n)];
    return {p.x, p.y};
}

// The last sample's s does not include the way back to the first, so that closing piece is added:
// s = 990 with 10 cells left to the start gives 1000.
double route_length(const std::vector<RouteSample>& route) {
    if (route.empty()) return 0;
    return route.back().s + std::hypot(route.front().x - route.back().x, route.front().y - route.back().y);
}

// The shorter way round the lap between two distances. On a lap of 1000, 10 and 990 are 20 apart,
// not 980. Both must lie within 0 to length for this to hold.
double loop_gap(double a, double b, double length) {
    const double d = std::fabs(a - b);
    return std::min(d, length - d);
}

// How far the road turns at a corner, signed as the builder's arcs.
double turn_at(const Course& course, int i) {
    // The cross product gives the sign and the dot product tells a gentle turn from one beyond a
    // right angle. Heading (1, 0) then (0, 1) gives atan2(1, 0), a turn of +90 degrees.
    const P u_in = unit(sub(corner_at(course, i), corner_at(course, i - 1)));
    const P u_out = unit(sub(corner_at(course, i + 1), corner_at(course, i)));
    return std::atan2(u_in.x * u_out.y - u_in.y * u_out.x, u_in.x * u_out.x + u_in.y * u_out.y);
}

// Needs at least three corners, because each is judged together with its neighbours. It reads the
// course only, so it can run before any route exists.
void check_corners(const Course& course, ProblemList& list) {
    const int n = static_cast<int>(course.corners.size());
    const double w = course.width, h = course.height;
    for (int i = 0; i < n; ++i) {
        const CoursePoint& p = course.corners[static_cast<size_t>(i)];
        // Written as a negated "inside" test so that a coordinate that is not a number also counts
        // as outside.
        if (!(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h))
            list.add(CourseProblemKind::off_grid, true, p.x, p.y, i, format("corner %.0f lies outside the grid", i));
        // The limit is 171 degrees. The radius is looked at only when the turn passes, so a corner
        // gets one of these two problems at most. A radius below half the road's width leaves no
        // room for the arc of the inner edge, but that is only a warning.
        if (std::fabs(turn_at(course, i)) > kMostTurn)
            list.add(CourseProblemKind::crowded, true, p.x, p.y, i,
                     format("corner %.0f turns back on itself: add a corner to make it two", i));
        else if (p.radius < p.width / 2)
            list.add(CourseProblemKind::too_tight, false, p.x, p.y, i,
                     format("corner %.0f: radius %.0f is too tight for a road %.0f wide", i, p.radius, p.width));
    }
    // each straight must hold the ends of the arcs on either side of it
    auto tangent = [&](int i) {
        // The distance from the corner to where its arc meets the straight. A 90 degree turn of
        // radius 100 takes 100 * tan(45) = 100 cells of the straight on each side; at 171 degrees
        // it would take about 1270.
        return course.corners[static_cast<size_t>((i % n + n) % n)].radius *
               std::tan(std::fabs(turn_at(course, i)) / 2);
    };
    for (int i = 0; i < n; ++i) {
        const P a = corner_at(course, i), b = corner_at(course, i + 1);
        // Two 90 degree corners of radius 100 need 200 cells between them. Exactly 200 is
        // accepted, with the arcs meeting in one point, and the tiny allowance keeps rounding from
        // refusing it.
        const double room = len(sub(b, a)), need = tangent(i) + tangent(i + 1);
        if (need > room + 1e-9)
            list.add(CourseProblemKind::crowded, true, (a.x + b.x) / 2, (a.y + b.y) / 2, i,
                     format("corners %.0f and %.0f are too close for their radii", i, (i + 1) % n));
    }
    // the goal line goes straight across its straight, so that straight runs
    // along the grid
    if (course.goal_corner >= 0 && course.goal_corner < n) {
        // The goal lies on the straight from this corner to the next, goal_fraction of the way
        // along. The comparison is exact, so an end even a fraction of a cell out of line is
        // refused.
        const P a = corner_at(course, course.goal_corner), b = corner_at(course, course.goal_corner + 1);
        if (a.x != b.x && a.y != b.y)
            list.add(CourseProblemKind::goal, true, a.x + (b.x - a.x) * course.goal_fraction,
                     a.y + (b.y - a.y) * course.goal_fraction, course.goal_corner,
                     "the goal's straight must run straight across or straight down the grid");
    } else {
        list.add(CourseProblemKind::goal, true, w / 2, h / 2, -1, "no goal line");
    }
}

// The route must not be empty: its first sample is read at once, as the place for problems with
// the lap's length.
void check_route(const Course& course, const std::vector<RouteSample>& route, ProblemList& list) {
    const double length = route_length(route);
    const RouteSample& g = route.front();
    if (length > kMaxLapCells)
        list.add(CourseProblemKind::lap_long, true, g.x, g.y, -1,
                 format("the lap is %.0f cells long, more than %.0f", length, kMaxLapCells));
    else if (length < kMinLapCells)
        list.add(CourseProblemKind::lap_short, false, g.x, g.y, -1,
                 format("the lap is only %.0f cells long (at least %.0f make a lap)", length, kMinLapCells));

    const double w = course.width, h = course.height;
    for (const RouteSample& r : route) {
        // Half the road, the wider kerb and 3 cells more must fit on the grid. The score passed
        // below is the smallest distance left to an edge, negative when over it, so a run of bad
        // samples is listed where it sticks out furthest. The place is clamped to keep the mark on
        // the grid.
        const double reach = r.half_width + std::max(r.kerb_left, r.kerb_right) + 3;
        if (r.x - reach < 0 || r.y - reach < 0 || r.x + reach > w || r.y + reach > h)
            list.add(CourseProblemKind::off_grid, true, std::clamp(r.x, 0.0, w), std::clamp(r.y, 0.0, h), -1,
                     "the road runs off the grid",
                     std::min({r.x - reach, r.y - reach, w - r.x - reach, h - r.y - reach}));
    }

    // As the builder's check: parts of the route close in space but far
    // apart along the lap, outside a declared crossing. This runs at every
    // change in the editor, so every other sample goes into square buckets
    // as wide as the most any pair needs, and each is compared only with the
    // later ones in the buckets around it, in the order of a plain loop over
    // all pairs (the problem kept at a place depends on that order).
    std::vector<double> reach(route.size());
    double most = 0, x0 = route[0].x, y0 = route[0].y, x1 = x0, y1 = y0;
    for (size_t i = 0; i < route.size(); ++i) {
        const RouteSample& r = route[i];
        reach[i] = r.half_width + std::max(r.kerb_left, r.kerb_right);
        most = std::max(most, reach[i]);
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x), y1 = std::max(y1, r.y);
    }
    // No pair needs more than this distance, so two samples that are too close are at most one
    // bucket apart in each direction. A smaller side would let pairs be missed. With a largest
    // reach of 35 it is 2 * 35 + 16 = 86.
    const double side = 2 * most + kMinWall;
    const size_t cols = static_cast<size_t>((x1 - x0) / side) + 1, rows = static_cast<size_t>((y1 - y0) / side) + 1;
    auto bucket_of = [&](const RouteSample& r, size_t& c, size_t& k) {
        // Positions are measured from the smallest x and y of the route, so the quotient is not
        // negative before it becomes an unsigned index.
        c = std::min(cols - 1, static_cast<size_t>((r.x - x0) / side));
        k = std::min(rows - 1, static_cast<size_t>((r.y - y0) / side));
    };
    std::vector<std::vector<uint32_t>> buckets(cols * rows);
    for (size_t i = 0; i < route.size(); i += 2) {
        size_t c, k;
        bucket_of(route[i], c, k);
        buckets[k * cols + c].push_back(static_cast<uint32_t>(i));
    }
    std::vector<uint32_t> near;
    for (size_t i = 0; i < route.size(); i += 2) {
        size_t c, k;
        bucket_of(route[i], c, k);
        near.clear();
        for (size_t kk = k > 0 ? k - 1 : 0; kk <= std::min(rows - 1, k + 1); ++kk)
            for (size_t cc = c > 0 ? c - 1 : 0; cc <= std::min(cols - 1, c + 1); ++cc)
                for (uint32_t j : buckets[kk * cols + cc])
                    if (j > i) near.push_back(j);
        // The buckets deliver their samples block by block; sorting brings back rising index
        // order.
        std::sort(near.begin(), near.end());
        for (uint32_t j : near) {
            const RouteSample &a = route[i], &b = route[j];
            const double dx = a.x - b.x, dy = a.y - b.y;
            const double need = reach[i] + reach[j] + kMinWall;
            // Compares squares, so the root is taken only for the few pairs that are really close.
            if (dx * dx + dy * dy >= need * need) continue;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Neighbouring samples are close simply because they follow each other. At d = 50, a
            // pair with less than 140 cells of road between them is passed over; a pair further
            // apart along the lap is two different stretches.
            if (loop_gap(a.s, b.s, length) < 2 * d + 40) continue;
            bool crossing = false;
            // Both samples must lie inside the same crossing's circle; one in each of two
            // crossings does not excuse the pair.
            for (const CourseCrossing& x : course.crossings)
                crossing |= std::hypot(a.x - x.x, a.y - x.y) < x.r && std::hypot(b.x - x.x, b.y - x.y) < x.r;
            if (crossing) continue;
            const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            // With half widths of 30 and kerbs of 5, a pair needs 35 + 35 + 16 = 86 cells. At 70
            // the wall does not fit; below 60 the roads themselves overlap. The score d - need is
            // lowest where the squeeze is worst.
            if (d < a.half_width + b.half_width)
                list.add(CourseProblemKind::crosses_itself, true, mx, my, -1, "the road crosses itself", d - need);
            else
                list.add(CourseProblemKind::crosses_itself, true, mx, my, -1,
                         format("the road comes within %.0f cells of itself: it needs %.0f for a wall", d, need),
                         d - need);
        }
    }
}

// The first match wins, so the order matters: a text that speaks of both the goal and a corner is
// a goal problem. Rewording an error in the builders can change the kind reported here.
CourseProblemKind kind_of_refusal(const std::string& error) {
    if (error.find("rim") != std::string::npos) return CourseProblemKind::off_grid;
    if (error.find("of itself") != std::string::npos) return CourseProblemKind::crosses_itself;
    if (error.find("goal") != std::string::npos || error.find("start") != std::string::npos)
        return CourseProblemKind::goal;
    if (error.find("corner") != std::string::npos) return CourseProblemKind::crowded;
    if (error.find("lap") != std::string::npos) return CourseProblemKind::lap_long;
    return CourseProblemKind::unbuildable;
}

// The cells where road meets road from far along the lap: where a shortcut
// joins. The goal line's place when there is none to be found.
P shortcut_place(const CourseFields& f, const Track& t) {
    const double length = f.length;
    // Cells side by side normally differ little in their distance along the lap. A lap of 4000
    // cells calls a difference above 500 a join, and laps under 1600 use 200.
    const double jump = std::max(200.0, length / 8);
    // Goes row by row and returns the first join found. The last row and column are left out so
    // that the cells to the right and below exist. loop_gap keeps the start of the lap, where the
    // distance falls from the full length to 0, from looking like a join.
    for (int32_t r = 0; r + 1 < t.height; ++r)
        for (int32_t c = 0; c + 1 < t.width; ++c) {
            if (!is_driveable(t, c, r)) continue;
            const size_t i = static_cast<size_t>(r) * static_cast<size_t>(t.width) + static_cast<size_t>(c);
            const size_t right = i + 1, down = i + static_cast<size_t>(t.width);
            const bool r_ok = is_driveable(t, c + 1, r), d_ok = is_driveable(t, c, r + 1);
            if ((r_ok && loop_gap(f.along[i], f.along[right], length) > jump) ||
                (d_ok && loop_gap(f.along[i], f.along[down], length) > jump))
                return {c + 0.5, r + 0.5};
        }
    return {f.goal_col + 0.5, f.goal_row + 0.5};
}

// How many steps of the lap-progress map lead to the goal line: the largest
// progress beside it (the cells beside it on the start's side have the
// smallest).
double goal_reach(const Track& t) {
    // Stays 0 when no cell beside the goal counts. The goal cells themselves are looked at too,
    // and a cell may be visited several times, which does not alter a maximum.
    int32_t most = 0;
    for (int32_t r = t.goal_min_row; r <= t.goal_max_row; ++r)
        for (int32_t c = t.goal_min_col; c <= t.goal_max_col; ++c)
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int32_t cc = c + dc, rr = r + dr;
                    if (cc < 0 || rr < 0 || cc >= t.width || rr >= t.height) continue;
                    const uint8_t cell =
                        t.cells[static_cast<size_t>(rr) * static_cast<size_t>(t.width) + static_cast<size_t>(cc)];
                    if (cell == '!') continue;
                    most = std::max(
                        most,
                        t.progress[static_cast<size_t>(rr) * static_cast<size_t>(t.width) + static_cast<size_t>(cc)]);
                }
    return most;
}

}  // namespace

std::vector<CourseProblem> check_course_shape(const Course& course, std::vector<RouteSample>* route_out) {
    std::vector<CourseProblem> problems;
    ProblemList list(problems);
    // Emptied first, so after an early return the caller holds no route from a previous check. It
    // is filled once the route is built, even if check_route then finds blocking problems.
    if (route_out) route_out->clear();
    if (course.corners.size() < 3) {
        list.add(CourseProblemKind::few_corners, true, course.width / 2.0, course.height / 2.0, -1,
                 "a track needs at least three corners");
        return problems;
    }
    check_corners(course, list);
    // Warnings such as a tight radius do not stop here; they stay in the list ahead of what the
    // route adds.
    if (has_blocking(problems)) return problems;
    std::vector<RouteSample> route;
    std::string error;
    CourseSpot spot;
    if (!build_route(course, route, error, &spot)) {
        // The builder's place is used if it knows one, otherwise the middle of the grid.
        list.add(kind_of_refusal(error), true, spot.known ? spot.x : course.width / 2.0,
                 spot.known ? spot.y : course.height / 2.0, spot.corner, error);
        return problems;
    }
    check_route(course, route, list);
    if (route_out) *route_out = std::move(route);
    return problems;
}

// Does not repeat the shape checks. fields and track are filled for the caller on the way, and
// track is built from the cells in fields.
std::vector<CourseProblem> check_course_grid(const Course& course, CourseFields& fields, Track& track) {
    std::vector<CourseProblem> problems;
    std::string error;
    CourseSpot spot;
    if (!build_fields(course, fields, error, &spot)) {
        problems.push_back(CourseProblem{kind_of_refusal(error), true, spot.known ? spot.x : course.width / 2.0,
                                         spot.known ? spot.y : course.height / 2.0, spot.corner, error});
        return problems;
    }
    std::string why;
    if (!track_from_cells(fields.width, fields.height, fields.cells, track, &why)) {
        problems.push_back(
            CourseProblem{CourseProblemKind::unbuildable, true, course.width / 2.0, course.height / 2.0, -1, why});
        return problems;
    }
    // The lap-progress map counts 8-neighbour steps, so the centre line is
    // measured the same way: a step covers a cell along or across the grid
    // whichever way it goes diagonally.
    std::vector<RouteSample> route;
    if (!build_route(course, route, error)) return problems;
    double steps = 0;
    for (size_t i = 0; i < route.size(); ++i) {
        const RouteSample& a = route[i];
        const RouteSample& b = route[(i + 1) % route.size()];
        // A diagonal from (0, 0) to (3, 3) counts 3 steps, not 4.24. The remainder in the index
        // above closes the loop from the last sample to the first.
        steps += std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    }
    const double reach = goal_reach(track);
    // When the way to the goal through the cells is much shorter than the centre line, some part
    // of the lap can be skipped. A reach of 1200 against 2000 steps is reported as 60%.
    if (reach < kShortcutShare * steps) {
        const P at = shortcut_place(fields, track);
        problems.push_back(
            CourseProblem{CourseProblemKind::shortcut, true, at.x, at.y, -1,
                          format("a shortcut: the goal can be reached in %.0f%% of the lap", 100.0 * reach / steps)});
    }
    return problems;
}

std::vector<CourseProblem> check_course(const Course& course, CourseFields& fields, Track& track) {
    std::vector<CourseProblem> problems = check_course_shape(course);
    // fields and track are left as they were when the shape is refused, so they must not be read
    // as belonging to this course.
    if (has_blocking(problems)) return problems;
    std::vector<CourseProblem> grid = check_course_grid(course, fields, track);
    problems.insert(problems.end(), grid.begin(), grid.end());
    return problems;
}

bool has_blocking(const std::vector<CourseProblem>& problems) {
    return std::any_of(problems.begin(), problems.end(), [](const CourseProblem& p) { return p.blocking; });
}

// Prefers the first blocking problem, wherever it stands in the list, then the first warning;
// empty when there are no problems.
std::string first_problem_text(const std::vector<CourseProblem>& problems) {
    for (const CourseProblem& p : problems)
        if (p.blocking) return p.text;
    return problems.empty() ? std::string() : problems.front().text;
}
