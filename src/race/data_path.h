// Where the player's files live: the per-user data folder SDL reports for
// "Dustlap". Asked once and kept, so every file of a run lands in one place.
#pragma once

#include <string>

// The folder prefix, ending in a path separator; empty when SDL has none
// (files then go to the current directory).
const std::string& data_dir();
// The prefix followed by the file name.
std::string data_path(const std::string& file_name);
