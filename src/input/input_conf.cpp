#include "input/input_conf.h"

#include <cstdio>
#include <limits>

#include "base/regular_file.h"

namespace {

bool is_trim_char(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && is_trim_char(s[b])) ++b;
    while (e > b && is_trim_char(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// ASCII only: the keys and section names are plain words, and locale-aware
// lowering would make the file mean different things on different machines.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void apply_line(std::string line, GamepadConfig& red, GamepadConfig& blue, GamepadConfig*& current) {
    size_t comment = line.find_first_of(";#");
    if (comment != std::string::npos) line.erase(comment);
    line = trim(line);
    if (line.empty()) return;

    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        std::string name = lower(trim(line.substr(1, line.size() - 2)));
        current = name == "red" ? &red : name == "blue" ? &blue : nullptr;
        if (current) {
            *current = GamepadConfig{};
            current->present = true;
        }
        return;
    }

    size_t eq = line.find('=');
    if (!current || eq == std::string::npos) return;
    std::string key = lower(trim(line.substr(0, eq)));
    std::string value = trim(line.substr(eq + 1));
    if (key == "device") {
        current->device = value;
    } else if (key == "turn") {
        if (lower(value).compare(0, 3, "hat") == 0) {
            current->hat = parse_index(value);
            current->axis = -1;
        } else {
            current->axis = parse_index(value);
            current->hat = -1;
        }
    } else if (key == "accelerate") {
        current->accelerate_button = parse_index(value);
    } else if (key == "brake") {
        current->brake_button = parse_index(value);
    }
}

}  // namespace

int32_t parse_index(const std::string& text) {
    size_t i = text.find_first_of("0123456789");
    if (i == std::string::npos) return -1;
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > std::numeric_limits<int32_t>::max()) return -1;
    }
    return static_cast<int32_t>(n);
}

bool read_input_conf(const std::string& path, GamepadConfig& red, GamepadConfig& blue) {
    // A FIFO or a device under this name would block the start-up or never
    // end; only plain files (or links to them) hold bindings.
    std::FILE* f = fopen_regular_file(path, "rb");
    if (!f) return false;

    // Parse into copies so that a read error half-way leaves the caller's
    // bindings as they were.
    GamepadConfig new_red = red, new_blue = blue;
    GamepadConfig* current = nullptr;
    std::string line;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t k = 0; k < got; ++k) {
            if (buf[k] == '\n') {
                apply_line(line, new_red, new_blue, current);
                line.clear();
            } else {
                line.push_back(buf[k]);
            }
        }
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
    if (!line.empty()) apply_line(line, new_red, new_blue, current);
    red = new_red;
    blue = new_blue;
    return true;
}
