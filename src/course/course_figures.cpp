#include "course/course_figures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double heading_of(const RouteSample& r) {
    return std::atan2(r.ty, r.tx);
}

// Signed turn from heading a to heading b, in (-pi, pi].
double turn_between(double a, double b) {
    double d = std::fmod(b - a, 2 * kPi);
    if (d > kPi) d -= 2 * kPi;
    if (d <= -kPi) d += 2 * kPi;
    return d;
}

}  // namespace

CourseFigures measure_route(const std::vector<RouteSample>& route) {
    CourseFigures f;
    const size_t n = route.size();
    if (n < 3) return f;
    const RouteSample& last = route.back();
    f.length = last.s + std::hypot(route.front().x - last.x, route.front().y - last.y);

    // turning and distance from each sample to the next, round the loop
    std::vector<double> turn(n), step(n);
    for (size_t i = 0; i < n; ++i) {
        const RouteSample& a = route[i];
        const RouteSample& b = route[(i + 1) % n];
        turn[i] = turn_between(heading_of(a), heading_of(b));
        step[i] = i + 1 < n ? b.s - a.s : f.length - a.s;
        f.turning_deg += std::fabs(turn[i]) * 180 / kPi;
    }

    // hairpins: from each sample, the net turn over the next three road widths
    std::vector<char> tight(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const double window = 6 * route[i].half_width;
        double net = 0, run = 0;
        size_t j = i;
        for (size_t k = 0; k < n && run < window; ++k, j = (j + 1) % n) {
            net += turn[j];
            run += step[j];
            if (std::fabs(net) * 180 / kPi >= kHairpinDeg) {
                for (size_t m = i;; m = (m + 1) % n) {
                    tight[m] = 1;
                    if (m == j) break;
                }
                break;
            }
        }
    }
    // count the separate stretches of hairpin, round the loop
    size_t first_open = n;
    for (size_t i = 0; i < n; ++i)
        if (!tight[i]) {
            first_open = i;
            break;
        }
    if (first_open == n) {
        f.hairpins = 1;  // all hairpin: a tiny loop
    } else {
        for (size_t k = 1; k <= n; ++k) {
            const size_t i = (first_open + k) % n, prev = (first_open + k - 1) % n;
            if (tight[i] && !tight[prev]) ++f.hairpins;
        }
    }

    // straights: the direction stays within the tolerance of where it began
    const double tolerance = kStraightToleranceDeg * kPi / 180;
    for (size_t i = 0; i < n; ++i) {
        double dir = 0, run = 0;
        for (size_t k = 0; k < n; ++k) {
            const size_t j = (i + k) % n;
            if (std::fabs(dir + turn[j]) > tolerance) break;
            dir += turn[j];
            run += step[j];
        }
        f.longest_straight = std::max(f.longest_straight, run);
    }
    return f;
}
