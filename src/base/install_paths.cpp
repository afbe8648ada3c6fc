#include "base/install_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// The build fills these in from the install layout; the values here are the
// default layout, for builds that do not.
#ifndef DUSTLAP_DATA_FROM_BIN
#define DUSTLAP_DATA_FROM_BIN "../share/games/dustlap"
#endif
#ifndef DUSTLAP_FIXED_DATA_DIR
#define DUSTLAP_FIXED_DATA_DIR "/usr/local/share/games/dustlap"
#endif

namespace fs = std::filesystem;

namespace {

bool g_installed = false;

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string without_trailing_separator(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

bool is_game_folder(const std::string& dir) {
    if (dir.empty()) return false;
    return is_dir(fs::path(dir) / "art") && is_dir(fs::path(dir) / "tracks");
}

std::string data_dir_beside(const std::string& exe_path, const std::string& data_from_bin) {
    if (exe_path.empty()) return {};
    return without_trailing_separator(fs::path(exe_path).parent_path() / data_from_bin);
}

std::string choose_data_dir(const std::string& work_dir, const std::string& beside_exe, const std::string& fixed_dir) {
    if (is_game_folder(work_dir)) return {};
    if (is_game_folder(beside_exe)) return beside_exe;
    if (is_game_folder(fixed_dir)) return fixed_dir;
    return {};
}

std::string path_from(const std::string& folder, const std::string& path) {
    if (path.empty() || folder.empty() || fs::path(path).is_absolute()) return path;
    return (fs::path(folder) / path).string();
}

std::string thumbnail_cache_dir_for(bool installed, const char* xdg_cache_home, const std::string& home) {
    if (!installed) return ".cache/thumbs";
    // A relative XDG_CACHE_HOME is invalid and ignored, as the XDG rules say.
    if (xdg_cache_home && xdg_cache_home[0] == '/')
        return without_trailing_separator(fs::path(xdg_cache_home) / "Dustlap" / "thumbs");
    if (!home.empty()) return without_trailing_separator(fs::path(home) / ".cache" / "Dustlap" / "thumbs");
    return {};
}

std::string input_conf_path_for(bool installed, const std::string& user_dir) {
    if (installed && !user_dir.empty()) {
        std::string own = user_dir + "input.conf";
        std::error_code ec;
        if (fs::is_regular_file(own, ec)) return own;
    }
    return "input.conf";
}

bool enter_installed_data_dir(std::string& report_path) {
    std::error_code ec;
    const std::string work = fs::current_path(ec).string();
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe.clear();
    const std::string beside = data_dir_beside(exe.string(), DUSTLAP_DATA_FROM_BIN);
    // The folder fixed when the game was built is only a fallback for when
    // the executable cannot be found: a copy of the game elsewhere, such as
    // the build's, must not pick up an install of another version.
    const std::string data = choose_data_dir(work, beside, exe.empty() ? DUSTLAP_FIXED_DATA_DIR : "");
    if (data.empty()) return false;
    if (chdir(data.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter data folder %s: %s\n", data.c_str(), std::strerror(errno));
        return false;
    }
    report_path = path_from(work, report_path);
    g_installed = true;
    std::printf("data folder: %s\n", data.c_str());
    std::fflush(stdout);
    return true;
}

bool running_installed() {
    return g_installed;
}

std::string thumbnail_cache_dir() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return thumbnail_cache_dir_for(g_installed, std::getenv("XDG_CACHE_HOME"), home);
}

std::string input_conf_path(const std::string& user_dir) {
    return input_conf_path_for(g_installed, g_installed ? user_dir : std::string());
}
