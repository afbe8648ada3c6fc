// Where the player's files live: the per-user data folder of "Dustlap", as
// the platform reports it. Asked once and kept, so every file of a run lands
// in one place.
#pragma once

#include <string>

// Answers the per-user folder (ending in a path separator), or an empty
// string when the platform has none.
using DataDirSource = std::string (*)();

// Installed once at start-up by the program shell, before the first file is
// read; without one the files go to the current directory.
void set_data_dir_source(DataDirSource source);

// The folder prefix, ending in a path separator; empty when the platform has
// none (files then go to the current directory).
const std::string& data_dir();
// The prefix followed by the file name.
std::string data_path(const std::string& file_name);

// The folder of the players' own tracks (see track/own_tracks.h): "tracks/"
// in the per-user data folder, ending in a separator; empty when the
// platform has no per-user folder (own tracks then have nowhere to live).
std::string own_tracks_dir();
