// The per-user data folder where SDL would put it, without SDL: the layers
// from the store up keep their files there.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/data_path.h"
#include "test_env.h"

namespace {

std::string xdg_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (!xdg || !*xdg) return {};
    const std::string dir = std::string(xdg) + "/Dustlap/";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return ec ? std::string() : dir;
}

}  // namespace

void test_env::install_platform() {
    set_data_dir_source(xdg_data_folder);
}
