// The two player names kept from one menu visit to the next in
// "last_player_names.txt" in the per-user data folder.
#pragma once

#include <string>

extern const char kDefaultRedName[];
extern const char kDefaultBlueName[];

// data_path("last_player_names.txt").
std::string names_file_path();

// Cuts tabs, line ends and spaces from the end, spaces and tabs from the start.
std::string trim_name(const std::string& name);

// Reads two lines and trims them; a name longer than 255 bytes is cut there,
// at the start of a character. Both names are replaced only when the file has
// two lines and neither trims to empty; otherwise red and blue keep what they
// held. False when nothing was taken.
bool read_names_file(const std::string& path, std::string& red, std::string& blue);
// "red\nblue\n", replacing the file atomically; a failed write keeps the old file.
bool write_names_file(const std::string& path, const std::string& red, const std::string& blue);
