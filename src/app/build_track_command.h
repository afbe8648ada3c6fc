// "-build-track=FILE.course": one of the players' own tracks made from a
// course description without a window, into the own tracks folder.
#pragma once

#include <cstdio>
#include <string>

// Prints "wrote PATH" for each file written to `out` and returns 0; on a bad
// description or a failed write prints one line to `err` and returns 1.
int run_build_track(const std::string& course_path, std::FILE* out, std::FILE* err);
