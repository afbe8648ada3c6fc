// Names of the files the game makes from what players type and from the
// tracks they race on.
#pragma once

#include <string>

// Every byte that is not an ASCII letter, digit or '-' becomes '_'; an empty
// string becomes "_".
std::string sanitize_file_part(const std::string& s);
// The file name without folder and last extension, minus a leading
// "<digits>_" slot prefix ("tracks/3_forest.trk" -> "forest"; "12" stays).
std::string track_stem(const std::string& track_path);
