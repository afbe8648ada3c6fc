// Angles in track coordinates: radians, 0 along +x, clockwise on screen.
#pragma once

constexpr double kPi = 3.14159265358979323846;

// Brings an angle into [-pi, pi] by whole turns; the headings of the driving
// model, its collisions and the drawn poses all use this one rule.
inline double wrap_angle(double a) {
    if (a > kPi) {
        while (a > kPi) a -= 2 * kPi;
    } else {
        while (a < -kPi) a += 2 * kPi;
    }
    return a;
}

// Brings an angle into (-pi, pi]: bearings the computer driver compares.
inline double wrap_bearing(double a) {
    while (a > kPi) a -= 2 * kPi;
    while (a <= -kPi) a += 2 * kPi;
    return a;
}
