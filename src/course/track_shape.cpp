#include "course/track_shape.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>

#include "base/regular_file.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// How far beyond the road's edge and the water's edge the fields are measured;
// the picture needs them for shoulders, shores and where scenery may stand.
constexpr double kFieldReach = 48;
constexpr double kFar = 1000;
constexpr double kStripe = 10;      // kerb stripe length along the road
constexpr double kKerbRunOut = 30;  // kerb carries on past a corner's arc, tapering
constexpr double kMinWall = 16;     // cells of wall between parts of the route
constexpr double kStartAhead = 40;  // start marker ahead of the goal line
// Least radius of the road's edge on the inside of a corner. A tight arc on a
// wide road leaves a point of wall there, which no car's line needs and which
// reads as a spike in the picture.
constexpr double kInnerRadius = 12;
// Bounds on what a description may ask for, so that building any course,
// however written, takes bounded time and memory: a grid the game can load, at
// most this many of each statement, and a lap whose self-check stays quick.
constexpr size_t kMaxExtras = 64, kMaxRiverPoints = 512;
constexpr double kMaxRiver = 400;
constexpr double kMaxLap = 50000;

struct V {
    double x = 0, y = 0;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y};
}
V operator*(V a, double k) {
    return {a.x * k, a.y * k};
}
double dot(V a, V b) {
    return a.x * b.x + a.y * b.y;
}
double cross(V a, V b) {
    return a.x * b.y - a.y * b.x;
}
double len(V a) {
    return std::sqrt(dot(a, a));
}
V unit(V a) {
    double l = len(a);
    return l > 0 ? a * (1 / l) : V{1, 0};
}

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

// One straight or arc piece of the centre line.
struct Piece {
    V a, b;             // ends
    bool arc = false;   // else straight
    V centre;           // arc only
    double radius = 0;  // arc only
    double sweep = 0;   // signed angle, arc only
    int corner = 0;     // arc: its corner; straight: the corner it leaves
};

void push_sample(std::vector<RouteSample>& out, V p, V t, double s, double hw) {
    RouteSample r;
    r.x = p.x;
    r.y = p.y;
    r.tx = t.x;
    r.ty = t.y;
    r.s = s;
    r.half_width = hw;
    out.push_back(r);
}

// Distance along the loop between two positions, the short way round.
double loop_gap(double a, double b, double length) {
    double d = std::fabs(a - b);
    return std::min(d, length - d);
}

// Smooth open curve through the points (Catmull-Rom), about `step` apart.
std::vector<V> smooth_curve(const std::vector<double>& xy, double step) {
    std::vector<V> p;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) p.push_back({xy[i], xy[i + 1]});
    std::vector<V> out;
    if (p.size() < 2) return p;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        V p0 = i > 0 ? p[i - 1] : p[i] * 2 - p[i + 1];
        V p1 = p[i], p2 = p[i + 1];
        V p3 = i + 2 < p.size() ? p[i + 2] : p[i + 1] * 2 - p[i];
        int n = std::max(1, static_cast<int>(len(p2 - p1) / step));
        for (int k = 0; k < n; ++k) {
            double t = static_cast<double>(k) / n, t2 = t * t, t3 = t2 * t;
            V q = (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
                  0.5;
            out.push_back(q);
        }
    }
    out.push_back(p.back());
    return out;
}

// Writes min(current, distance to segment ab minus half width) into a field.
template <typename F>
void stamp_segment(int32_t w, int32_t h, V a, V b, double reach, F&& visit) {
    int c0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
    int c1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
    int r0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
    int r1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
    V ab = b - a;
    double l2 = dot(ab, ab);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            V p{c + 0.5, r + 0.5};
            double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
            V q = a + ab * t;
            visit(static_cast<size_t>(r) * w + c, t, len(p - q), cross(ab, p - q) > 0);
        }
}

// The arc of corner i: from where it leaves the incoming straight to where it
// joins the outgoing one, round a circle of the corner's radius.
Piece corner_arc(const Course& course, int i) {
    const int n = static_cast<int>(course.corners.size());
    auto at = [&](int j) { return V{course.corners[(j % n + n) % n].x, course.corners[(j % n + n) % n].y}; };
    V p = at(i), u_in = unit(p - at(i - 1)), u_out = unit(at(i + 1) - p);
    double turn = std::atan2(cross(u_in, u_out), dot(u_in, u_out));
    double r = course.corners[i].radius;
    double t = r * std::tan(std::fabs(turn) / 2);
    Piece a;
    a.arc = true;
    a.a = p - u_in * t;
    a.b = p + u_out * t;
    a.radius = r;
    a.sweep = turn;
    a.corner = i;
    V right{-u_in.y, u_in.x};
    a.centre = a.a + right * (turn > 0 ? r : -r);
    return a;
}

// Rounds the wall's point on the inside of corners tighter than kInnerRadius:
// the wall opened by a disc of that radius. Near the point the new edge is a
// circle round the vertex where the inner edges of the two straights, moved
// kInnerRadius into the wall, meet; elsewhere the straights' edges stay. Only
// the road's inner side near the corner changes, by a cell or two at the point.
void round_inner_edges(const Course& course, CourseFields& fields) {
    constexpr double kDepth = 10;  // how far into the road the new distance is carried
    const double rho = kInnerRadius;
    for (int i = 0; i < static_cast<int>(course.corners.size()); ++i) {
        const Piece arc = corner_arc(course, i);
        const double hw = course.corners[i].width / 2;
        if (arc.radius - hw >= rho || std::fabs(arc.sweep) < 0.05) continue;
        // inner edges: n.(q - end) = hw, n pointing from the centre line into the wall
        const V n1 = unit(arc.centre - arc.a), n2 = unit(arc.centre - arc.b);
        const double c1 = hw + rho + dot(n1, arc.a), c2 = hw + rho + dot(n2, arc.b);
        const double det = cross(n1, n2);
        if (std::fabs(det) < 1e-9) continue;
        const V vertex{(c1 * n2.y - c2 * n1.y) / det, (n1.x * c2 - n2.x * c1) / det};
        // along each moved edge, away from the vertex into the wall's side of the other
        V t1{-n1.y, n1.x}, t2{-n2.y, n2.x};
        if (dot(t1, n2) < 0) t1 = t1 * -1;
        if (dot(t2, n1) < 0) t2 = t2 * -1;
        const double reach = rho + kDepth;
        const int cx0 = std::max(0, static_cast<int>(std::floor(vertex.x - reach)));
        const int cx1 = std::min(fields.width - 1, static_cast<int>(std::ceil(vertex.x + reach)));
        const int cy0 = std::max(0, static_cast<int>(std::floor(vertex.y - reach)));
        const int cy1 = std::min(fields.height - 1, static_cast<int>(std::ceil(vertex.y + reach)));
        for (int r = cy0; r <= cy1; ++r)
            for (int c = cx0; c <= cx1; ++c) {
                const V d = V{c + 0.5, r + 0.5} - vertex;
                // only where the vertex is the moved wall's nearest point
                if (dot(d, t1) > 0 || dot(d, t2) > 0) continue;
                const double dist = len(d);
                if (dist >= reach) continue;
                float& e = fields.edge[static_cast<size_t>(r) * fields.width + c];
                e = std::min(e, static_cast<float>(rho - dist));
            }
    }
}

}  // namespace

const std::vector<std::string>& course_surface_names() {
    static const std::vector<std::string> names{"tarmac", "gravel", "dirt", "sand", "snow"};
    return names;
}

bool parse_course(const std::string& text, Course& course, std::string& error) {
    course = Course{};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    double road = 60, kerb = 3;
    bool have_goal = false;
    while (std::getline(in, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream f(line);
        std::string word;
        if (!(f >> word)) continue;
        auto bad = [&] { return fail(error, "line " + std::to_string(number) + ": cannot read \"" + word + "\""); };
        if (word == "size") {
            if (!(f >> course.width >> course.height) || course.width < kCourseMinSide ||
                course.height < kCourseMinSide || course.width > kCourseMaxSide || course.height > kCourseMaxSide ||
                int64_t{course.width} * course.height > kCourseMaxCells)
                return bad();
        } else if (word == "theme") {
            if (!(f >> course.theme)) return bad();
        } else if (word == "surface") {
            const std::vector<std::string>& names = course_surface_names();
            if (!(f >> course.surface) || std::find(names.begin(), names.end(), course.surface) == names.end())
                return bad();
        } else if (word == "road") {
            if (!(f >> road) || road < kCourseMinRoad || road > kCourseMaxRoad) return bad();
        } else if (word == "kerb") {
            if (!(f >> kerb) || kerb < 0 || kerb > kCourseMaxKerb) return bad();
        } else if (word == "corner") {
            CoursePoint p;
            if (!(f >> p.x >> p.y >> p.radius) || p.radius <= 0 || course.corners.size() >= kCourseMaxCorners)
                return bad();
            p.width = road;
            double wd = 0;
            if (f >> wd) {
                if (wd < kCourseMinRoad || wd > kCourseMaxRoad) return bad();
                p.width = wd;
            }
            p.kerb = kerb;
            course.corners.push_back(p);
        } else if (word == "goal") {
            if (!(f >> course.goal_corner >> course.goal_fraction) || course.goal_fraction <= 0 ||
                course.goal_fraction >= 1)
                return bad();
            have_goal = true;
        } else if (word == "river") {
            CourseRiver r;
            double v = 0;
            if (!(f >> r.width) || r.width <= 0 || r.width > kMaxRiver || course.rivers.size() >= kMaxExtras)
                return bad();
            while (r.xy.size() <= 2 * kMaxRiverPoints && f >> v) r.xy.push_back(v);
            if (r.xy.size() < 4 || r.xy.size() % 2 || r.xy.size() > 2 * kMaxRiverPoints) return bad();
            course.rivers.push_back(r);
        } else if (word == "pool") {
            CoursePool p;
            if (!(f >> p.x >> p.y >> p.rx >> p.ry) || p.rx <= 0 || p.ry <= 0 || course.pools.size() >= kMaxExtras)
                return bad();
            course.pools.push_back(p);
        } else if (word == "overhang") {
            CourseOverhang o;
            if (!(f >> o.x >> o.y >> o.r) || o.r <= 0 || course.overhangs.size() >= kMaxExtras) return bad();
            course.overhangs.push_back(o);
        } else if (word == "crossing") {
            CourseCrossing c;
            if (!(f >> c.x >> c.y >> c.r) || c.r <= 0 || course.crossings.size() >= kMaxExtras) return bad();
            course.crossings.push_back(c);
        } else {
            return fail(error, "line " + std::to_string(number) + ": unknown statement \"" + word + "\"");
        }
    }
    if (course.width == 0) return fail(error, "no size");
    if (course.corners.size() < 3) return fail(error, "fewer than three corners");
    // corners, water and scenery within a grid's size of the grid (the
    // builder wants the corners on it, but a course being edited may have
    // one beyond it for a while)
    const double w = course.width, h = course.height;
    auto near_grid = [&](double x, double y, double r) {
        return x >= -w && x <= 2 * w && y >= -h && y <= 2 * h && r <= std::max(w, h);
    };
    for (size_t i = 0; i < course.corners.size(); ++i) {
        const CoursePoint& p = course.corners[i];
        if (!near_grid(p.x, p.y, p.radius))
            return fail(error, "corner " + std::to_string(i) + " lies far off the grid");
    }
    bool placed = true;
    for (const CourseRiver& r : course.rivers)
        for (size_t i = 0; i + 1 < r.xy.size(); i += 2) placed = placed && near_grid(r.xy[i], r.xy[i + 1], 0);
    for (const CoursePool& p : course.pools) placed = placed && near_grid(p.x, p.y, std::max(p.rx, p.ry));
    for (const CourseOverhang& o : course.overhangs) placed = placed && near_grid(o.x, o.y, o.r);
    for (const CourseCrossing& c : course.crossings) placed = placed && near_grid(c.x, c.y, c.r);
    if (!placed) return fail(error, "water or scenery lies far off the grid");
    if (!have_goal || course.goal_corner < 0 || course.goal_corner >= static_cast<int32_t>(course.corners.size()))
        return fail(error, "no goal on an existing corner");
    return true;
}

namespace {

// The shortest decimal that reads back as the same double.
std::string number_text(double v) {
    char buf[40];
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

std::string course_text(const Course& course) {
    std::string out;
    auto line = [&out](const std::string& word, std::initializer_list<double> values) {
        out += word;
        for (double v : values) out += ' ' + number_text(v);
        out += '\n';
    };
    line("size", {static_cast<double>(course.width), static_cast<double>(course.height)});
    if (!course.theme.empty()) out += "theme " + course.theme + "\n";
    out += "surface " + course.surface + "\n";
    double kerb = 3;  // the parser's default
    for (const CoursePoint& p : course.corners) {
        if (p.kerb != kerb) line("kerb", {kerb = p.kerb});
        line("corner", {p.x, p.y, p.radius, p.width});
    }
    line("goal", {static_cast<double>(course.goal_corner), course.goal_fraction});
    for (const CourseRiver& r : course.rivers) {
        out += "river " + number_text(r.width);
        for (double v : r.xy) out += ' ' + number_text(v);
        out += '\n';
    }
    for (const CoursePool& p : course.pools) line("pool", {p.x, p.y, p.rx, p.ry});
    for (const CourseCrossing& c : course.crossings) line("crossing", {c.x, c.y, c.r});
    for (const CourseOverhang& o : course.overhangs) line("overhang", {o.x, o.y, o.r});
    return out;
}

bool build_route(const Course& course, std::vector<RouteSample>& route, std::string& error, CourseSpot* spot) {
    auto at_corner = [&](int i) {
        const CoursePoint& p = course.corners[static_cast<size_t>(i)];
        if (spot) *spot = CourseSpot{true, p.x, p.y, i};
    };
    if (course.corners.size() < 3) return fail(error, "fewer than three corners");
    for (size_t i = 0; i < course.corners.size(); ++i) {
        const CoursePoint& p = course.corners[i];
        if (!(p.radius > 0 && p.width > 0)) {
            at_corner(static_cast<int>(i));
            return fail(error, "corner " + std::to_string(i) + " has no radius or no width");
        }
        if (!(p.x >= 0 && p.x <= course.width && p.y >= 0 && p.y <= course.height)) {
            at_corner(static_cast<int>(i));
            return fail(error, "corner " + std::to_string(i) + " lies off the grid");
        }
    }
    const int n = static_cast<int>(course.corners.size());
    auto at = [&](int i) { return V{course.corners[(i % n + n) % n].x, course.corners[(i % n + n) % n].y}; };
    std::vector<V> arc_a(n), arc_b(n);
    std::vector<Piece> arcs(n);
    for (int i = 0; i < n; ++i) {
        V p = at(i), u_in = unit(p - at(i - 1)), u_out = unit(at(i + 1) - p);
        double turn = std::atan2(cross(u_in, u_out), dot(u_in, u_out));
        if (std::fabs(turn) > kPi * 0.95) {
            at_corner(i);
            return fail(error, "corner " + std::to_string(i) + " turns back on itself; split it into two");
        }
        arcs[i] = corner_arc(course, i);
        arc_a[i] = arcs[i].a;
        arc_b[i] = arcs[i].b;
    }
    for (int i = 0; i < n; ++i) {
        double room = len(at(i + 1) - at(i));
        double need = len(arc_b[i] - at(i)) + len(arc_a[(i + 1) % n] - at(i + 1));
        if (need > room + 1e-9) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "corners %d and %d are %.0f apart, their arcs need %.0f", i, (i + 1) % n,
                          room, need);
            if (spot) {
                const V mid = (at(i) + at(i + 1)) * 0.5;
                *spot = CourseSpot{true, mid.x, mid.y, i};
            }
            return fail(error, buf);
        }
    }
    double lap = 0;
    for (int i = 0; i < n; ++i) lap += len(at(i + 1) - at(i));
    if (lap > kMaxLap) return fail(error, "the lap is longer than " + std::to_string(int(kMaxLap)) + " cells");
    // pieces in driving order, beginning with the straight that holds the goal
    std::vector<Piece> pieces;
    for (int k = 0; k < n; ++k) {
        int i = (course.goal_corner + k) % n;
        Piece s;
        s.a = arc_b[i];
        s.b = arc_a[(i + 1) % n];
        s.corner = i;
        pieces.push_back(s);
        pieces.push_back(arcs[(i + 1) % n]);
    }
    // the lap starts at the goal line, so the stripe phase never wraps on a kerb
    const V dir0 = unit(pieces[0].b - pieces[0].a);
    const V goal = pieces[0].a + (pieces[0].b - pieces[0].a) * course.goal_fraction;

    route.clear();
    double s = 0;
    auto width_at = [&](int corner) { return course.corners[(corner % n + n) % n].width / 2; };
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (!p.arc) {
            V from = k == 0 ? goal : p.a;
            V d = p.b - from;
            double l = len(d);
            // arcs that meet head to head leave no straight between them, and
            // a straight of no length has no direction to sample
            if (l < 1e-6) continue;
            V t = unit(p.b - p.a);
            double full = len(p.b - p.a);
            int steps = std::max(1, static_cast<int>(std::ceil(l / 2)));
            for (int j = 0; j < steps; ++j) {
                V q = from + d * (static_cast<double>(j) / steps);
                double f = full > 0 ? len(q - p.a) / full : 0;
                push_sample(route, q, t, s + l * j / steps, width_at(p.corner) * (1 - f) + width_at(p.corner + 1) * f);
            }
            s += l;
        } else {
            double l = std::fabs(p.sweep) * p.radius;
            int steps = std::max(1, static_cast<int>(std::ceil(l / 2)));
            V r0 = p.a - p.centre;
            double a0 = std::atan2(r0.y, r0.x);
            for (int j = 0; j < steps; ++j) {
                double ang = a0 + p.sweep * j / steps;
                V q = p.centre + V{std::cos(ang), std::sin(ang)} * p.radius;
                V t = p.sweep > 0 ? V{-std::sin(ang), std::cos(ang)} : V{std::sin(ang), -std::cos(ang)};
                push_sample(route, q, t, s + l * j / steps, width_at(p.corner));
            }
            s += l;
        }
    }
    // the last straight runs up to the goal again
    {
        V from = pieces[0].a, d = goal - from;
        double l = len(d);
        int steps = std::max(0, static_cast<int>(std::ceil(l / 2)));
        for (int j = 0; j < steps; ++j) {
            V q = from + d * (static_cast<double>(j) / steps);
            push_sample(route, q, dir0, s + l * j / steps, width_at(course.goal_corner));
        }
        s += l;
    }
    // kerbs on the outside of each arc, running out along the straights
    double total = s;
    double sp = 0;  // where each piece begins along the lap
    std::vector<double> arc_from, arc_to;
    std::vector<int> arc_corner;
    std::vector<double> arc_sweep;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        double l = p.arc ? std::fabs(p.sweep) * p.radius : len(p.b - (k == 0 ? goal : p.a));
        if (p.arc) {
            arc_from.push_back(sp);
            arc_to.push_back(sp + l);
            arc_corner.push_back(p.corner);
            arc_sweep.push_back(p.sweep);
        }
        sp += l;
    }
    for (RouteSample& r : route) {
        for (size_t a = 0; a < arc_from.size(); ++a) {
            double kerb = course.corners[arc_corner[a]].kerb;
            if (kerb <= 0) continue;
            double before = arc_from[a] - r.s, after = r.s - arc_to[a];
            // distances measured round the loop
            if (before < -total / 2) before += total;
            if (after < -total / 2) after += total;
            double out = std::max(before, after);
            double k = out <= 0 ? kerb : (out < kKerbRunOut ? kerb * (1 - out / kKerbRunOut) : 0);
            if (k <= 0.5) continue;
            double& side = arc_sweep[a] > 0 ? r.kerb_left : r.kerb_right;
            side = std::max(side, k);
        }
    }
    return !route.empty();
}

bool build_fields(const Course& course, CourseFields& fields, std::string& error, CourseSpot* spot) {
    std::vector<RouteSample> route;
    if (!build_route(course, route, error, spot)) return false;
    auto at = [spot](double x, double y) {
        if (spot) *spot = CourseSpot{true, x, y, -1};
    };
    const int32_t w = course.width, h = course.height;
    const size_t cells = static_cast<size_t>(w) * h;
    fields = CourseFields{};
    fields.width = w;
    fields.height = h;
    fields.edge.assign(cells, static_cast<float>(kFar));
    fields.kerb.assign(cells, 0.0f);
    fields.along.assign(cells, 0.0f);
    fields.water.assign(cells, static_cast<float>(kFar));
    fields.cells.assign(cells, 'g');
    const double length = route.back().s + len(V{route.front().x - route.back().x, route.front().y - route.back().y});
    fields.length = length;

    // road: the smallest distance past the half width over all centre-line segments
    for (size_t i = 0; i < route.size(); ++i) {
        const RouteSample& a = route[i];
        const RouteSample& b = route[(i + 1) % route.size()];
        double reach = std::max(a.half_width, b.half_width) + kFieldReach;
        double sb = i + 1 < route.size() ? b.s : length;
        stamp_segment(w, h, {a.x, a.y}, {b.x, b.y}, reach, [&](size_t idx, double t, double d, bool right) {
            double hw = a.half_width + (b.half_width - a.half_width) * t;
            double e = d - hw;
            if (e >= fields.edge[idx]) return;
            fields.edge[idx] = static_cast<float>(e);
            fields.along[idx] = static_cast<float>(a.s + (sb - a.s) * t);
            double ka = right ? a.kerb_right : a.kerb_left, kb = right ? b.kerb_right : b.kerb_left;
            fields.kerb[idx] = static_cast<float>(ka + (kb - ka) * t);
        });
    }
    // water
    for (const CourseRiver& river : course.rivers) {
        std::vector<V> p = smooth_curve(river.xy, 3);
        for (size_t i = 0; i + 1 < p.size(); ++i)
            stamp_segment(w, h, p[i], p[i + 1], river.width / 2 + kFieldReach, [&](size_t idx, double, double d, bool) {
                float e = static_cast<float>(d - river.width / 2);
                if (e < fields.water[idx]) fields.water[idx] = e;
            });
    }
    for (const CoursePool& pool : course.pools) {
        int c0 = std::max(0, static_cast<int>(pool.x - pool.rx - kFieldReach));
        int c1 = std::min(w - 1, static_cast<int>(pool.x + pool.rx + kFieldReach));
        int r0 = std::max(0, static_cast<int>(pool.y - pool.ry - kFieldReach));
        int r1 = std::min(h - 1, static_cast<int>(pool.y + pool.ry + kFieldReach));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                double dx = (c + 0.5 - pool.x) / pool.rx, dy = (r + 0.5 - pool.y) / pool.ry;
                float e = static_cast<float>((std::sqrt(dx * dx + dy * dy) - 1) * std::min(pool.rx, pool.ry));
                size_t idx = static_cast<size_t>(r) * w + c;
                if (e < fields.water[idx]) fields.water[idx] = e;
            }
    }

    round_inner_edges(course, fields);

    // the grid: road wins over water (bridges); kerbs never stand in water
    for (size_t i = 0; i < cells; ++i) {
        float e = fields.edge[i];
        if (e <= 0)
            fields.cells[i] = '.';
        else if (e <= fields.kerb[i] && fields.water[i] > 0)
            fields.cells[i] = (static_cast<int64_t>(std::floor(fields.along[i] / kStripe)) % 2) ? 'w' : 'r';
    }
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
            if ((r < 3 || c < 3 || r >= h - 3 || c >= w - 3) && fields.cells[static_cast<size_t>(r) * w + c] != 'g') {
                at(c + 0.5, r + 0.5);
                return fail(error, "road reaches the grid's rim at " + std::to_string(c) + "," + std::to_string(r));
            }

    // parts of the route that come close in space but are far apart along the
    // lap need a wall between them, except at a declared crossing
    for (size_t i = 0; i < route.size(); i += 2)
        for (size_t j = i + 2; j < route.size(); j += 2) {
            const RouteSample &a = route[i], &b = route[j];
            double d = len(V{a.x - b.x, a.y - b.y});
            double need = a.half_width + b.half_width + std::max(a.kerb_left, a.kerb_right) +
                          std::max(b.kerb_left, b.kerb_right) + kMinWall;
            if (d >= need || loop_gap(a.s, b.s, length) < 2 * d + 40) continue;
            bool crossing = false;
            for (const CourseCrossing& x : course.crossings)
                crossing |= len(V{a.x - x.x, a.y - x.y}) < x.r && len(V{b.x - x.x, b.y - x.y}) < x.r;
            if (crossing) continue;
            char buf[160];
            std::snprintf(buf, sizeof buf, "route at %.0f,%.0f comes within %.0f cells of itself at %.0f,%.0f", a.x,
                          a.y, d, b.x, b.y);
            at((a.x + b.x) / 2, (a.y + b.y) / 2);
            return fail(error, buf);
        }

    // goal line across the first straight, the start marker ahead of it
    const RouteSample& g = route.front();
    at(g.x, g.y);
    if (std::fabs(g.tx) > 1e-9 && std::fabs(g.ty) > 1e-9) return fail(error, "the goal straight is not along an axis");
    fields.goal_vertical = std::fabs(g.tx) > 0.5;
    const int gc = static_cast<int>(std::floor(g.x)), gr = static_cast<int>(std::floor(g.y));
    auto cell = [&](int c, int r) -> uint8_t& { return fields.cells[static_cast<size_t>(r) * w + c]; };
    if (gc < 0 || gr < 0 || gc >= w || gr >= h || cell(gc, gr) != '.') return fail(error, "the goal is not on road");
    const int dc = fields.goal_vertical ? 0 : 1, dr = fields.goal_vertical ? 1 : 0;
    int lo = 0, hi = 0;
    while (cell(gc - dc * (lo + 1), gr - dr * (lo + 1)) == '.') ++lo;
    while (cell(gc + dc * (hi + 1), gr + dr * (hi + 1)) == '.') ++hi;
    for (int k = -lo; k <= hi; ++k) cell(gc + dc * k, gr + dr * k) = '!';
    if (cell(gc - dc * (lo + 1), gr - dr * (lo + 1)) != 'g' || cell(gc + dc * (hi + 1), gr + dr * (hi + 1)) != 'g')
        return fail(error, "the goal line ends on a kerb");
    fields.goal_col = gc - dc * lo;
    fields.goal_row = gr - dr * lo;
    fields.goal_len = lo + hi + 1;
    fields.start_col = static_cast<int>(std::floor(g.x + g.tx * kStartAhead));
    fields.start_row = static_cast<int>(std::floor(g.y + g.ty * kStartAhead));
    fields.start_dx = g.tx;
    fields.start_dy = g.ty;
    if (cell(fields.start_col, fields.start_row) != '.') return fail(error, "the start is not on road");
    if (spot) *spot = CourseSpot{};
    cell(fields.start_col, fields.start_row) = '*';
    return true;
}

std::string track_text(const CourseFields& fields) {
    std::string out = std::to_string(fields.width) + " " + std::to_string(fields.height) + "\n";
    out.reserve(out.size() + fields.cells.size() + fields.height);
    for (int32_t r = 0; r < fields.height; ++r) {
        out.append(reinterpret_cast<const char*>(fields.cells.data()) + static_cast<size_t>(r) * fields.width,
                   fields.width);
        out += '\n';
    }
    return out;
}

bool read_course_file(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    std::FILE* f = fopen_regular_file(path, "rb");
    if (!f) return fail(error, errno == ENOENT ? "no such file" : "cannot read the file");
    // one byte beyond the bound tells a file that is too large
    text.resize(kMaxCourseBytes + 1);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    const bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error || text.size() > kMaxCourseBytes) {
        text.clear();
        return fail(error, read_error ? "cannot read the file"
                                      : "the file is larger than " + std::to_string(kMaxCourseBytes >> 10) + " kB");
    }
    return true;
}

bool load_course(const std::string& path, Course& course, CourseFields& fields, std::string& error) {
    std::string text;
    return read_course_file(path, text, error) && parse_course(text, course, error) &&
           build_fields(course, fields, error);
}
