/*
 * Gives a test program its own world and runs its tests there. main makes a unique temporary
 * folder, enters it, points the user's data and home folders into it, installs the platform and
 * only then starts the tests. The helpers resolve paths and read or write whole files.
 */
#include "test_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace test_env {

namespace {
// Empty until main fills it, so static initializers must not use it.
std::string g_work_dir;
}

const std::string& work_dir() {
    return g_work_dir;
}

std::string game_dir() {
    return DUSTLAP_GAME_DIR;
}

std::string fixture(const std::string& name) {
    return std::string(DUSTLAP_FIXTURE_DIR) + "/" + name;
}

// Can be called repeatedly: existing entries are kept and missing sources skipped.
void link_game_assets() {
    for (const char* entry : {"art", "sounds", "music", "tracks"}) {
        fs::path from = fs::path(game_dir()) / entry;
        fs::path to = fs::path(g_work_dir) / entry;
        std::error_code ec;
        if (fs::exists(from, ec) && !fs::exists(to, ec)) fs::create_directory_symlink(from, to, ec);
    }
}

bool write_text(const std::string& path, const std::string& text) {
    fs::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// A missing file reads as an empty string, just like an empty one.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace test_env

int main(int argc, char** argv) {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/dustlap-test-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) {
        std::perror("mkdtemp");
        return 2;
    }
    test_env::g_work_dir = dir;
    if (chdir(dir) != 0) {
        std::perror("chdir");
        return 2;
    }
    std::string xdg = std::string(dir) + "/xdg";
    fs::create_directories(xdg);
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("HOME", dir, 1);
    // The final 0 keeps a driver the caller has already chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);

    test_env::install_platform();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    if (!std::getenv("DUSTLAP_KEEP_TEST_DIR")) {
        std::error_code ec;
        // Linked asset folders survive, since remove_all deletes symlinks without following them.
        fs::remove_all(dir, ec);
    }
    return rc;
}
