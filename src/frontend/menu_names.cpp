#include "frontend/menu_names.h"

#include <cstdio>

#include "base/atomic_file.h"
#include "base/regular_file.h"
#include "store/data_path.h"

const char kDefaultRedName[] = "Tovan";
const char kDefaultBlueName[] = "Rasmo";

std::string names_file_path() {
    return data_path("last_player_names.txt");
}

std::string trim_name(const std::string& name) {
    size_t end = name.find_last_not_of("\t\n\r ");
    if (end == std::string::npos) return std::string();
    size_t start = name.find_first_not_of(" \t");
    return name.substr(start, end + 1 - start);
}

bool read_names_file(const std::string& path, std::string& red, std::string& blue) {
    // A FIFO or device under the file's name must not block the menu.
    FILE* f = fopen_regular_file(path, "r");
    if (!f) return false;
    char a[256], b[256];
    bool ok = std::fgets(a, sizeof a, f) && std::fgets(b, sizeof b, f);
    std::fclose(f);
    if (!ok) return false;
    std::string r = trim_name(a), l = trim_name(b);
    if (r.empty() || l.empty()) return false;
    red = r;
    blue = l;
    return true;
}

bool write_names_file(const std::string& path, const std::string& red, const std::string& blue) {
    std::string text = red + "\n" + blue + "\n";
    return replace_file_atomic(path, text.data(), text.size());
}
