/*
 * Looks for signs of a screen twice: before SDL starts, from environment variables, sockets and
 * device nodes, and afterwards from the name of the driver it came up on.
 */
#include "app/display_check.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

bool has_drm_card(const std::string& dri_dir) {
    std::error_code ec;
    // A missing or unreadable folder sets `ec` and gives false instead of an exception; the prefix
    // test takes "card0" but not "renderD128".
    for (fs::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("card", 0) == 0) return true;
    return false;
}

}  // namespace

DisplayEnvironment read_display_environment() {
    return DisplayEnvironment{env("SDL_VIDEODRIVER"), env("DISPLAY"), env("WAYLAND_DISPLAY"), env("XDG_RUNTIME_DIR")};
}

bool display_may_exist(const DisplayEnvironment& e, const std::string& dri_dir) {
    if (!e.video_driver.empty() || !e.x11_display.empty()) return true;
    // The Wayland library's own rule: an absolute name is the socket itself,
    // any other lies in the runtime folder, "wayland-0" when none is named.
    const std::string socket = e.wayland_display.empty() ? "wayland-0" : e.wayland_display;
    // `socket` is never empty here, so its first character can be read. With no name set and the
    // runtime folder /run/user/1000, the path tried is /run/user/1000/wayland-0.
    if (socket[0] == '/' ? path_exists(socket)
                         : (!e.runtime_dir.empty() && path_exists(fs::path(e.runtime_dir) / socket)))
        return true;
    return has_drm_card(dri_dir);
}

bool no_display_found(const char* requested, const char* current) {
    if (requested && *requested) return false;
    // Null has to be caught before strcmp, which cannot take it.
    if (!current) return true;
    for (const char* headless : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(current, headless) == 0) return true;
    return false;
}
