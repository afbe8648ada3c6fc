// Where the game finds its files. Started from a game folder (one that holds
// art/ and tracks/, such as the build's game folder) it works there, as it
// always has. An installed game, started from anywhere else, works from the
// data folder installed beside its executable and keeps what it writes in the
// player's own folders, never in the install tree.
#pragma once

#include <string>

// A folder the game can run from: it holds the folders art/ and tracks/.
bool is_game_folder(const std::string& dir);

// The data folder of a game whose executable is exe_path: the executable's
// folder joined with data_from_bin, lexically normalised, without a trailing
// separator. Empty when exe_path is empty.
std::string data_dir_beside(const std::string& exe_path, const std::string& data_from_bin);

// The start-up decision: the folder to work from, or empty to stay in
// work_dir. Stays when work_dir is a game folder; otherwise beside_exe or,
// failing that, fixed_dir, whichever is a game folder; stays when neither is.
std::string choose_data_dir(const std::string& work_dir, const std::string& beside_exe, const std::string& fixed_dir);

// path as seen from folder: absolute and empty paths come back unchanged.
std::string path_from(const std::string& folder, const std::string& path);

// The thumbnail cache of a game working in its working folder is
// ".cache/thumbs" there; an installed game's is "Dustlap/thumbs" in the
// per-user cache folder ($XDG_CACHE_HOME when it is an absolute path, else
// $HOME/.cache). Empty when an installed game has neither: no cache then.
std::string thumbnail_cache_dir_for(bool installed, const char* xdg_cache_home, const std::string& home);

// The gamepad bindings: "input.conf" in the working folder, except that an
// installed game takes the player's own copy in user_dir (ending in a
// separator) first when it is a regular file.
std::string input_conf_path_for(bool installed, const std::string& user_dir);

// Run once at start-up, before anything is read: when the working folder is
// not a game folder and an installed data folder exists, turns report_path
// (when not empty) into a path in the working folder and changes into the
// data folder. Returns whether the game now runs from its install.
bool enter_installed_data_dir(std::string& report_path);

// The running game's folders, after enter_installed_data_dir.
bool running_installed();
std::string thumbnail_cache_dir();
// user_dir is the per-user data folder, ending in a separator.
std::string input_conf_path(const std::string& user_dir);
