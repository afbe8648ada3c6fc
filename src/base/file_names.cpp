/*
 * Derives file name parts from free text and from track paths by plain byte tests, without
 * touching the disk.
 */
#include "base/file_names.h"

namespace {

bool is_file_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string sanitize_file_part(const std::string& s) {
    if (s.empty()) return "_";
    std::string out = s;
    // Works byte by byte, so the length stays the same and a two-byte UTF-8 letter becomes two
    // underscores.
    for (char& c : out)
        if (!is_file_char(static_cast<unsigned char>(c))) c = '_';
    return out;
}

std::string track_stem(const std::string& track_path) {
    size_t slash = track_path.rfind('/');
    std::string name = slash == std::string::npos ? track_path : track_path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A leading dot is a hidden file's name, not an extension.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // The prefix goes only when '_' follows the digits: "3_forest" loses two characters, "3forest"
    // none.
    if (digits > 0 && digits < name.size() && name[digits] == '_') name.erase(0, digits + 1);
    return name;
}
