#include "input/input_conf.h"

#include <cstdio>
#include <cstring>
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

// A number as written: digits only, fitting int32.
bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a value reads as `word` followed by a number (or the number alone),
// or as "none"; case and blanks between the word and the number do not count.
bool reads_as(const std::string& value, const char* word) {
    const std::string v = lower(value);
    if (v == "none") return true;
    const size_t n = std::strlen(word);
    const std::string rest = v.compare(0, n, word) == 0 ? trim(v.substr(n)) : v;
    return all_digits(rest);
}

// Parsing state of one file: the section being read and what went wrong.
struct ConfReader {
    GamepadConfig& red;
    GamepadConfig& blue;
    std::vector<ConfProblem>* problems;
    GamepadConfig* current = nullptr;
    bool in_section = false;  // any section header, known or not
    int32_t line_number = 0;

    void problem(const std::string& what) {
        if (!problems) return;
        problems->push_back(ConfProblem{line_number, "input.conf line " + std::to_string(line_number) + ": " + what});
    }

    void value_problem(const std::string& key, const std::string& value, const char* expected) {
        problem("expected " + std::string(expected) + " after \"" + key + " =\", not \"" + value + "\"");
    }

    void apply(std::string line) {
        ++line_number;
        size_t comment = line.find_first_of(";#");
        if (comment != std::string::npos) line.erase(comment);
        line = trim(line);
        if (line.empty()) return;

        if (line.front() == '[') {
            // The settings under a header that does not read belong to no
            // player: they would otherwise land in the section before it.
            if (line.size() < 2 || line.back() != ']') {
                problem(line.find(']') == std::string::npos ? "expected ']' to close the section name"
                                                            : "expected nothing after the section's ']'");
                current = nullptr;
                in_section = true;
                return;
            }
            std::string name = lower(trim(line.substr(1, line.size() - 2)));
            current = name == "red" ? &red : name == "blue" ? &blue : nullptr;
            in_section = true;
            if (current) {
                *current = GamepadConfig{};
                current->present = true;
            } else {
                problem("unknown section " + line + ": expected [red] or [blue]");
            }
            return;
        }

        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem(in_section ? "expected a setting such as \"turn = axis0\""
                               : "expected [red] or [blue] before the first setting");
            return;
        }
        if (!in_section) {
            problem("expected [red] or [blue] before the first setting");
            return;
        }
        // The keys of a section the game does not know are not looked at.
        if (!current) return;
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (!value.empty() && value.front() == '=') {
            problem("expected one '=' between \"" + key + "\" and its value");
            value = trim(value.substr(1));
        }
        if (key == "device") {
            current->device = value;
            if (parse_index(value) < 0) value_problem(key, value, "a joystick such as js0");
        } else if (key == "turn") {
            if (lower(value).compare(0, 3, "hat") == 0) {
                current->hat = parse_index(value);
                current->axis = -1;
                if (!reads_as(value, "hat")) value_problem(key, value, "axisN, hatN or none");
            } else {
                current->axis = parse_index(value);
                current->hat = -1;
                if (!reads_as(value, "axis")) value_problem(key, value, "axisN, hatN or none");
            }
        } else if (key == "accelerate" || key == "brake") {
            (key == "accelerate" ? current->accelerate_button : current->brake_button) = parse_index(value);
            if (!reads_as(value, "button")) value_problem(key, value, "buttonN or none");
        } else {
            problem("unknown setting \"" + key + "\": expected device, turn, accelerate or brake");
        }
    }
};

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

bool read_input_conf(const std::string& path, GamepadConfig& red, GamepadConfig& blue,
                     std::vector<ConfProblem>* problems) {
    // A FIFO or a device under this name would block the start-up or never
    // end; only plain files (or links to them) hold bindings.
    std::FILE* f = fopen_regular_file(path, "rb");
    if (!f) return false;

    // Parse into copies so that a read error half-way leaves the caller's
    // bindings as they were.
    GamepadConfig new_red = red, new_blue = blue;
    std::vector<ConfProblem> found;
    ConfReader reader{new_red, new_blue, problems ? &found : nullptr};
    std::string line;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (size_t k = 0; k < got; ++k) {
            if (buf[k] == '\n') {
                reader.apply(line);
                line.clear();
            } else {
                line.push_back(buf[k]);
            }
        }
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return false;
    if (!line.empty()) reader.apply(line);
    red = new_red;
    blue = new_blue;
    if (problems) problems->insert(problems->end(), found.begin(), found.end());
    return true;
}
