// What is wrong with a course as a track, each problem with the place it is
// about, so the track editor can show it there as the player works. The
// checks that need no grid take milliseconds and run at every change; those
// on the built grid (what the builder refuses, a shortcut in the lap-progress
// map) run with the build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "course/track_shape.h"
#include "track/track.h"

enum class CourseProblemKind {
    few_corners,     // fewer than three corners
    off_grid,        // a corner outside the grid, or road running off it
    crowded,         // corners too close for their arcs, or a corner that turns back
    too_tight,       // a corner's radius tighter than half its road width
    crosses_itself,  // parts of the road meet, or run with too little wall between
    goal,            // the goal straight off the grid's axes, goal or start not on road
    lap_short,       // a lap shorter than kMinLapCells
    lap_long,        // a lap longer than the builder allows
    shortcut,        // the progress map reaches the goal by a much shorter way
    unbuildable,     // anything else the builder refuses
};

struct CourseProblem {
    CourseProblemKind kind = CourseProblemKind::unbuildable;
    // A warning still builds and races; anything else keeps the track from
    // being built.
    bool blocking = true;
    double x = 0, y = 0;  // where it is, in cells
    int32_t corner = -1;  // the corner it is about, -1 none
    std::string text;     // a few words for the player
};

// A lap shorter than this (about seven seconds of driving) is a warning.
constexpr double kMinLapCells = 1500;
// A shortcut: the progress map's way round is shorter than this share of the
// centre line's.
constexpr double kShortcutShare = 0.75;
// At most this many problems of one kind are listed: one per place.
constexpr size_t kMaxProblemsOfAKind = 12;

// The checks without a grid, in a few milliseconds for any course the parser
// accepts. `route`, when given, receives the centre line when it could be
// built (empty otherwise).
std::vector<CourseProblem> check_course_shape(const Course& course, std::vector<RouteSample>* route = nullptr);

// The checks of the built grid: what build_fields refuses, then a shortcut in
// the lap-progress map of `track`. `fields` and `track` hold the built course
// when nothing blocks it.
std::vector<CourseProblem> check_course_grid(const Course& course, CourseFields& fields, Track& track);

// Both, the shape first; the grid only when the shape has nothing blocking.
std::vector<CourseProblem> check_course(const Course& course, CourseFields& fields, Track& track);

bool has_blocking(const std::vector<CourseProblem>& problems);
// The first blocking problem's text, else the first's, else empty: the one
// line a command prints.
std::string first_problem_text(const std::vector<CourseProblem>& problems);
