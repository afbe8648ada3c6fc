// The world every test process owns: a temporary working folder, a private
// per-user data folder and headless SDL drivers.
#pragma once

#include <string>

namespace test_env {

// The temporary working folder of this test process (also the cwd).
const std::string& work_dir();
// The game folder the build assembled (fonts, tracks, art, sounds, music).
std::string game_dir();
// tests/fixtures in the source tree.
std::string fixture(const std::string& name);
// Links the game folder's asset folders into the working folder, so code that
// opens "art/..." or "tracks/..." relative to the cwd finds them.
void link_game_assets();
// Writes a text file (relative to the working folder unless absolute).
bool write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);

// What the layer under test asks of the platform, put in place before the
// tests run: nothing below the store; the per-user data folder from the
// store up (XDG_DATA_HOME/Dustlap/, as SDL reports it); the game's own SDL
// platform for the program shell. Each test program links one of them.
void install_platform();

}  // namespace test_env
