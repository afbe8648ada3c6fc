// last_player_names.txt: any bytes read without a crash, to the two names an
// independent reading of the rule gives (the first two lines, each trimmed,
// cut to 255 bytes at the start of a character, both taken only when neither
// is empty); names that are taken are written back and read again unchanged.
#include <string>
#include <vector>

#include "frontend/menu_names.h"
#include "fuzz_support.h"

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
    return s.substr(start);
}

// The reader looks at 4096 bytes of a line at most, and keeps 255 of its name.
std::string expected_name(const std::string& line) {
    std::string name = trimmed(line.substr(0, 4096));
    if (name.size() > 255) {
        size_t cut = 255;
        while (cut > 0 && continuation(name[cut])) --cut;
        name = trimmed(name.substr(0, cut));
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::work_dir() + "/last_player_names.txt";
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!fuzz::write_file(path, text)) return 0;

    // The lines as the file holds them: a last line needs no line end, and
    // nothing after the last line end is a line.
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size() && lines.size() < 2;) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string want_red = "unchanged red", want_blue = "unchanged blue";
    const bool want_taken = lines.size() == 2 && !expected_name(lines[0]).empty() && !expected_name(lines[1]).empty();
    if (want_taken) {
        want_red = expected_name(lines[0]);
        want_blue = expected_name(lines[1]);
    }

    std::string red = "unchanged red", blue = "unchanged blue";
    const bool taken = read_names_file(path, red, blue);
    FUZZ_CHECK(red == want_red && blue == want_blue, "read '%s' / '%s', expected '%s' / '%s'", red.c_str(),
               blue.c_str(), want_red.c_str(), want_blue.c_str());
    FUZZ_CHECK(taken == want_taken, "answered %d", int(taken));
    if (!taken) return 0;
    for (const std::string* name : {&red, &blue}) {
        FUZZ_CHECK(name->size() <= 255 && name->find('\n') == std::string::npos, "a name of %zu bytes", name->size());
        FUZZ_CHECK(*name == trimmed(*name), "an untrimmed name");
    }

    // What a visit writes, the next one reads.
    FUZZ_CHECK(write_names_file(path, red, blue), "the names could not be written");
    std::string red2, blue2;
    FUZZ_CHECK(read_names_file(path, red2, blue2) && red2 == red && blue2 == blue, "written names read back otherwise");
    return 0;
}
