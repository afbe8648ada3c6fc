// What a course's centre line measures as a racing circuit: its length, how
// much it turns over a lap, how many hairpins it has and its longest
// straight. Pure functions of the built route, so the asset tool, the
// course_figures command and the tests all measure alike.
#pragma once

#include <vector>

#include "course/track_shape.h"

struct CourseFigures {
    double length = 0;            // lap length along the centre line, cells
    double turning_deg = 0;       // total absolute turning over a lap
    int hairpins = 0;             // corners of kHairpinDeg or more within three road widths
    double longest_straight = 0;  // cells
};

// A hairpin: this much turning, one way, within three road widths of road.
constexpr double kHairpinDeg = 150;
// Along a straight the direction of travel stays within this of where it began.
constexpr double kStraightToleranceDeg = 1.5;

// The route as build_route makes it (samples about two cells apart, closed
// from the last sample back to the first).
CourseFigures measure_route(const std::vector<RouteSample>& route);
