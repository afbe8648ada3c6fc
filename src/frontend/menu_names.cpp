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
    // A name made of blanks ends here. Past this point a character that is no blank exists, so
    // start cannot lie beyond end.
    if (end == std::string::npos) return std::string();
    size_t start = name.find_first_not_of(" \t");
    return name.substr(start, end + 1 - start);
}

namespace {

// What the menu keeps of a name line: as many bytes as it ever read, 255.
constexpr size_t kNameBytes = 255;
// Of a longer line only so much is looked at; the rest is skipped.
constexpr size_t kLineBytesRead = 4096;

// A line of the file without its end, at most kLineBytesRead bytes of it.
// A longer line is still one line, so the name after it is the next line's.
// False at the end of the file.
bool read_name_line(std::FILE* f, std::string& line) {
    line.clear();
    int c = std::getc(f);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(f))
        if (line.size() < kLineBytesRead) line += static_cast<char>(c);
    return true;
}

// The trimmed name cut to kNameBytes at the start of a character (a UTF-8
// continuation byte past the cut belongs to the character the cut would split).
std::string name_from_line(const std::string& line) {
    std::string name = trim_name(line);
    if (name.size() <= kNameBytes) return name;
    size_t at = kNameBytes;
    while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) --at;
    return trim_name(name.substr(0, at));
}

}  // namespace

bool read_names_file(const std::string& path, std::string& red, std::string& blue) {
    // A FIFO or device under the file's name must not block the menu.
    FILE* f = fopen_regular_file(path, "r");
    if (!f) return false;
    std::string a, b;
    bool ok = read_name_line(f, a) && read_name_line(f, b);
    std::fclose(f);
    if (!ok) return false;
    std::string r = name_from_line(a), l = name_from_line(b);
    if (r.empty() || l.empty()) return false;
    red = r;
    blue = l;
    return true;
}

bool write_names_file(const std::string& path, const std::string& red, const std::string& blue) {
    std::string text = red + "\n" + blue + "\n";
    return replace_file_atomic(path, text.data(), text.size());
}
