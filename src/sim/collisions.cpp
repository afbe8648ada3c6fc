#include "sim/collisions.h"

#include <cmath>

#include "sim/angles.h"
#include "sim/trig_memo.h"
#include "track/surface.h"

namespace {

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double k) {
    return {a.x * k, a.y * k};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
double length(Vec a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

double clamp(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The cell of a position by truncation; positions far outside never convert.
bool driveable_at(const Track& track, Vec p) {
    if (!(p.x > -1.0 && p.x < track.width && p.y > -1.0 && p.y < track.height)) return false;
    return is_driveable(track, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
}

Vec velocity_of(const CarState& s) {
    const SinCos dir = sin_cos(s.vel_dir);
    return {s.speed * dir.cos, s.speed * dir.sin};
}

// New velocity and spin for car X after contact with Y.
void apply_contact(CarState& x, const CarState& y, Vec v_old, Vec v_new, double hl, double hw) {
    const SinCos h = sin_cos(x.heading);
    Vec u{h.cos, h.sin};
    Vec v{-h.sin, h.cos};
    Vec d{y.x - x.x, y.y - x.y};
    double du = clamp(dot(d, u), -hl, hl);
    double dv = clamp(dot(d, v), -hw, hw);
    Vec r = u * du + v * dv;
    Vec dvel = v_new - v_old;
    double omega = SIM_SPIN * (r.x * dvel.y - r.y * dvel.x) / ((hl * hl + hw * hw) / 3);
    omega = clamp(omega, -SIM_SPIN_LIMIT, SIM_SPIN_LIMIT);
    x.heading = wrap_angle(x.heading + omega);
    double s = length(v_new);
    x.speed = s;
    if (s > 1e-9) x.vel_dir = std::atan2(v_new.y, v_new.x);
    x.drifting = 1;
}

}  // namespace

bool is_off_track(const Car& car, const Track& track) {
    return !driveable_at(track, {car.state.x, car.state.y});
}

double wall_response(Car& car, const Track& track, const CarState& saved) {
    // Free-space normal: the sum of the offsets to every driveable cell within
    // SIM_WALL_REACH points away from the wall. The off-track position may lie just
    // outside the grid; its cell then is the truncated one, as in is_off_track.
    Vec n;
    const double px = car.state.x, py = car.state.y;
    if (std::isfinite(px) && std::isfinite(py) && std::fabs(px) < 1e9 && std::fabs(py) < 1e9) {
        const int32_t cx = static_cast<int32_t>(px), cy = static_cast<int32_t>(py);
        constexpr int32_t reach = static_cast<int32_t>(SIM_WALL_REACH);
        for (int32_t dy = -reach; dy <= reach; ++dy) {
            for (int32_t dx = -reach; dx <= reach; ++dx) {
                if ((dx == 0 && dy == 0) || dx * dx + dy * dy > reach * reach) continue;
                if (is_driveable(track, cx + dx, cy + dy)) {
                    n.x += dx;
                    n.y += dy;
                }
            }
        }
    }
    const double c = length(n);
    Vec vel = velocity_of(saved);
    Vec nh;
    if (c > 1e-9) {
        nh = n * (1 / c);
        double vn = dot(vel, nh);
        if (vn < 0) vel = vel - nh * (2 * vn);
    }
    const double s = length(vel) * SIM_WALL_SPEED;
    const double phi = s > 1e-9 ? std::atan2(vel.y, vel.x) : saved.vel_dir;

    car.state = saved;
    car.state.drifting = 1;
    car.state.wall_flag = 0;
    if (c <= 1e-9) {
        car.state.speed = s;
        car.state.vel_dir = phi;
    } else {
        Vec w = Vec{std::cos(phi), std::sin(phi)} * s + nh * SIM_WALL_PUSH;
        double wl = length(w);
        car.state.speed = wl;
        car.state.vel_dir = wl > 1e-9 ? std::atan2(w.y, w.x) : saved.vel_dir;
    }
    car.state.drive = SIM_WALL_DRIVE * saved.drive;
    return saved.speed;
}

bool collide_cars(Car& car_a, Car& car_b, const Track& track, const CarBody& body, double& strength) {
    strength = 0;
    CarState& A = car_a.state;
    CarState& B = car_b.state;
    const double hl = body.half_length, hw = body.half_width;
    // Boxes this far apart are told apart by the projection on one of their
    // own axes, so the test below would return false without touching either
    // car: a box reaches no further than its half-diagonal along any axis, and
    // one of a box's two axes carries at least 1/sqrt(2) of the distance
    // between the centres. Squared: 8 times the half-diagonal squared, and 8.2
    // leaves room for rounding.
    const double dxab = B.x - A.x, dyab = B.y - A.y, reach2 = 8.2 * (hl * hl + hw * hw);
    if (dxab * dxab + dyab * dyab > reach2) return false;
    const SinCos ha = sin_cos(A.heading), hb = sin_cos(B.heading);
    const Vec ua{ha.cos, ha.sin}, va{-ha.sin, ha.cos};
    const Vec ub{hb.cos, hb.sin}, vb{-hb.sin, hb.cos};
    const Vec d{B.x - A.x, B.y - A.y};

    double gap = 1e30;
    Vec n;
    for (const Vec& axis : {ua, va, ub, vb}) {
        double ra = hl * std::fabs(dot(ua, axis)) + hw * std::fabs(dot(va, axis));
        double rb = hl * std::fabs(dot(ub, axis)) + hw * std::fabs(dot(vb, axis));
        double da = dot(d, axis);
        double overlap = ra + rb - std::fabs(da);
        if (overlap <= 0) return false;
        // a later axis wins only when strictly smaller, so ties keep the earlier axis
        if (overlap < gap) {
            gap = overlap;
            n = da >= 0 ? axis : axis * -1.0;
        }
    }

    const Vec pa{A.x, A.y}, pb{B.x, B.y};
    const Vec qa = pa - n * (gap / 2), qb = pb + n * (gap / 2);
    const bool qa_ok = driveable_at(track, qa), qb_ok = driveable_at(track, qb);
    bool move_a = false, move_b = false;
    Vec na = pa, nb = pb;
    if (qa_ok && qb_ok) {
        na = qa;
        nb = qb;
        move_a = move_b = true;
    } else if (qa_ok) {
        Vec full = pa - n * gap;
        na = driveable_at(track, full) ? full : qa;
        move_a = true;
    } else if (qb_ok) {
        Vec full = pb + n * gap;
        nb = driveable_at(track, full) ? full : qb;
        move_b = true;
    }
    A.x = na.x;
    A.y = na.y;
    B.x = nb.x;
    B.y = nb.y;
    const int movable = (move_a ? 1 : 0) + (move_b ? 1 : 0);

    const Vec vel_a = velocity_of(A), vel_b = velocity_of(B);
    const double w = dot(vel_a - vel_b, n);
    if (w <= 0) return true;

    Vec new_a = vel_a, new_b = vel_b;
    bool update_a = false, update_b = false;
    if (movable > 0) {
        const double j = movable;
        const double jn = -(1 + SIM_RESTITUTION) * w / j;
        if (move_a) new_a = vel_a + n * jn;
        if (move_b) new_b = vel_b - n * jn;
        Vec t = (vel_a - vel_b) - n * w;
        double tl = length(t);
        if (tl > 1e-9) {
            Vec th = t * (1 / tl);
            double limit = SIM_FRICTION * std::fabs(jn);
            double jt = clamp(-dot(vel_a - vel_b, th) / j, -limit, limit);
            if (move_a) new_a = new_a + th * jt;
            if (move_b) new_b = new_b - th * jt;
        }
        update_a = move_a;
        update_b = move_b;
    } else {
        double a_n = dot(vel_a, n), b_n = dot(vel_b, n);
        if (a_n > 0) {
            new_a = vel_a - n * a_n;
            update_a = true;
        }
        if (b_n < 0) {
            new_b = vel_b - n * b_n;
            update_b = true;
        }
        if (!update_a && !update_b) return true;
    }
    if (update_a) apply_contact(A, B, vel_a, new_a, hl, hw);
    if (update_b) apply_contact(B, A, vel_b, new_b, hl, hw);
    strength = w;
    return true;
}
