// Whether there is a screen to show the game on. With no X server and no
// Wayland compositor SDL falls back, unasked, to drivers that draw into
// memory: the game would then run unseen at full speed.
#pragma once

#include <string>

// What the environment offers a game that did not choose a video driver.
struct DisplayEnvironment {
    std::string video_driver;     // SDL_VIDEODRIVER
    std::string x11_display;      // DISPLAY
    std::string wayland_display;  // WAYLAND_DISPLAY
    std::string runtime_dir;      // XDG_RUNTIME_DIR
};
DisplayEnvironment read_display_environment();

// Before SDL comes up: false only when nothing SDL could show a window on is
// there at all (no X display named, no Wayland socket, no DRM device under
// `dri_dir`). Asking SDL would then only print the Wayland library's
// complaints and come up on a driver without a screen.
bool display_may_exist(const DisplayEnvironment& env, const std::string& dri_dir = "/dev/dri");

// After SDL_Init: true when SDL came up on a driver without a screen
// (`current`, as SDL_GetCurrentVideoDriver names it; null when video is down)
// although the player chose none (`requested`, SDL_VIDEODRIVER; null or empty
// when unset). A driver the player asked for is always theirs.
bool no_display_found(const char* requested, const char* current);

// The one line standard error gets before the game exits with 1.
inline constexpr const char* kNoDisplayMessage =
    "no display found: start the game in a desktop session (X11 or Wayland), or choose a video driver with "
    "SDL_VIDEODRIVER\n";
