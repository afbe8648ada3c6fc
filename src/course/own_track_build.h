// Making one of the players' own tracks from a course description: the
// checks, the grid, the picture, and the three files that hold the track in
// the player's folder of tracks ("NAME.course", "NAME.png", "NAME.trk").
#pragma once

#include <string>
#include <vector>

#include "course/course_check.h"
#include "course/course_picture.h"
#include "course/track_shape.h"
#include "track/track.h"

struct OwnTrackBuild {
    Course course;
    std::vector<CourseProblem> problems;  // warnings only, when it built
    CourseFields fields;
    Track track;
    CoursePicture picture;
};

// Parses, checks, builds the grid and paints the picture on up to `threads`
// threads. False with one line for the player in `error` (a parse mistake or
// the first blocking problem) when the text does not make a sound track.
bool build_own_track(const std::string& course_text, unsigned threads, OwnTrackBuild& out, std::string& error);

struct OwnTrackFiles {
    std::string course, picture, grid;
};
// The files of the track NAME in `folder` (which ends in a separator or is
// empty).
OwnTrackFiles own_track_files(const std::string& folder, const std::string& name);

// Writes the three files, each replaced atomically: the description first
// (the player's own work), then the picture, then the grid, which is what
// lists the track among the player's own. False, with the reason in `error`,
// at the first that cannot be written; those before it stay written.
// `written` receives the paths written. The picture is compressed on up to
// `threads` threads.
bool write_own_track(const OwnTrackFiles& files, const std::string& course_text, const CourseFields& fields,
                     const CoursePicture& picture, unsigned threads, std::vector<std::string>& written,
                     std::string& error);
