// make_man_page OUT DATA_DIR
// Writes the manual page dustlap.6 from the game's own help text and key
// listing, so the page can never disagree with "dustlap -h" and "-keys".
// DATA_DIR is where the installed game keeps its data, for the FILES section.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launch_options.h"

namespace {

// Runs one of the game's printers against a memory stream and returns what it wrote, or an empty
// string if the stream cannot be opened.
std::string capture(void (*print)(FILE*, const char*)) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    if (!out) return {};
    print(out, "dustlap");
    std::fclose(out);
    // The buffer and its length are only dependable after a flush or close, so the stream is
    // closed before they are read. The buffer then belongs to this function and is freed once
    // copied.
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// Empty lines inside the text are kept, since the parsing relies on them, but a final newline adds
// none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// True for a hyphen that begins an option: a letter or a second hyphen follows, and the text's
// start, a space, "(", "," or "/" comes before. The hyphen in "split-screen" and the one in "-3"
// both fail and stay plain hyphens.
bool starts_option(const std::string& s, size_t i) {
    if (s[i] != '-' || i + 1 >= s.size()) return false;
    const char prev = i ? s[i - 1] : ' ';
    const char next = s[i + 1];
    const bool word_start = prev == ' ' || prev == '(' || prev == ',' || prev == '/';
    return word_start && (next == '-' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'));
}

// Text for a roff text line: backslashes escaped, options written with real
// minus signs (so they can be searched and pasted), other characters outside
// ASCII as groff's Unicode escapes.
std::string roff(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && (starts_option(s, i) || (i > 0 && s[i - 1] == '-'))) {
            // The second hyphen of "--name" is not at a word start, so it is caught by the hyphen
            // before it.
            out += "\\-";
        } else if (c >= 0x80) {
            // Decodes one UTF-8 character: the lead byte tells how many bytes follow, and each
            // adds six bits. The bytes C3 A9 give extra 1, then 3, then (3 << 6) | 0x29 = 0xE9,
            // written as \[u00E9]. A sequence cut off by the end of the string stops there.
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            uint32_t cp = c & (0x3F >> extra);
            for (int k = 0; k < extra && i + 1 < s.size(); ++k) cp = (cp << 6) | (s[++i] & 0x3F);
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    // a line starting with a dot or an apostrophe would be read as a request
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// One entry of a listing: "  TERM   description", possibly continued on
// further, deeper indented lines; a heading ("Red player:"); or a line of
// plain text.
struct Entry {
    // A heading uses only term, a text only body, an item both and a gap neither.
    enum Kind { heading, item, text, gap } kind;
    std::string term, body;
};

// Sorts lines by their indent. The order of the tests matters: a line indented by three or more
// continues an item only if that item is the latest entry, so a gap, heading or text in between
// ends it.
std::vector<Entry> parse_listing(const std::vector<std::string>& lines) {
    std::vector<Entry> entries;
    for (const std::string& line : lines) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) {
            entries.push_back({Entry::gap, "", ""});
        } else if (indent >= 3 && !entries.empty() && entries.back().kind == Entry::item) {
            entries.back().body += " " + trim(line);
        } else if (indent == 0 && line.back() == ':') {
            entries.push_back({Entry::heading, line.substr(0, line.size() - 1), ""});
        } else if (indent == 0) {
            entries.push_back({Entry::text, "", line});
        } else {
            // The first double space after the indent parts term from description, so a term may
            // hold single spaces. "  -laps N   number of laps" has indent 2 and gap 9, giving
            // "-laps N" and "number of laps".
            const size_t gap = line.find("  ", indent);
            if (gap == std::string::npos)
                entries.push_back({Entry::text, "", trim(line)});
            else
                entries.push_back({Entry::item, line.substr(indent, gap - indent), trim(line.substr(gap))});
        }
    }
    return entries;
}

// A gap writes nothing itself; it only decides how a plain text right after it begins. After a gap
// the text starts a new paragraph at the margin (.PP), otherwise it stays indented under what came
// before (.IP).
void write_entries(std::string& page, const std::vector<Entry>& entries) {
    bool paragraph_needed = false;
    for (const Entry& e : entries) {
        switch (e.kind) {
            case Entry::gap:
                paragraph_needed = true;
                break;
            case Entry::heading:
                page += ".SS " + roff(e.term) + "\n";
                paragraph_needed = false;
                break;
            case Entry::item:
                page += ".TP\n\\fB" + roff(e.term) + "\\fR\n" + roff(e.body) + "\n";
                paragraph_needed = false;
                break;
            case Entry::text:
                // A leading "- " marks a list point, and the dash is replaced by a bullet.
                if (e.body.rfind("- ", 0) == 0)
                    page += ".IP \\(bu 2\n" + roff(e.body.substr(2)) + "\n";
                else
                    page += (paragraph_needed ? ".PP\n" : ".IP\n") + roff(e.body) + "\n";
                paragraph_needed = false;
                break;
        }
    }
}

// Drops the title and the usage lines, which the page has sections for: all
// up to the first empty line after the line starting with "Usage:".
std::vector<std::string> after_usage(const std::vector<std::string>& lines) {
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind("Usage:", 0) != 0) ++i;
    while (i < lines.size() && !lines[i].empty()) ++i;
    // Skips the empty line as well. Without a "Usage:" line or an empty line after it, i reaches
    // the end and the result is empty; min keeps the start within the vector.
    return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(i + 1, lines.size())), lines.end());
}

std::string man_page(const std::string& data_dir) {
    const std::vector<std::string> help = split_lines(capture(print_help));
    const std::vector<std::string> keys = split_lines(capture(print_key_listing));
    std::string title = help.empty() ? "Dustlap" : help[0];
    // The help's first line is expected as "name - summary", and the three characters of " - " are
    // skipped. Without that separator the whole line serves as the summary.
    const size_t dash = title.find(" - ");
    const std::string summary = dash == std::string::npos ? title : title.substr(dash + 3);

    std::string page;
    page += ".\\\" Made by the build from the texts of \"dustlap -h\" and \"dustlap -keys\".\n";
    // The date field is left empty, so the same texts and data folder give the same page whenever
    // it is built.
    page += ".TH DUSTLAP 6 \"\" \"Dustlap\" \"Games\"\n";
    // option names must not be broken across lines
    page += ".nh\n";
    // Tools that index manual pages look for this "name \- summary" form. Here and below, the
    // literals already hold roff markup; only text from outside goes through roff(), which would
    // escape the markup too.
    page += ".SH NAME\ndustlap \\- " + roff(summary) + "\n";
    page += ".SH SYNOPSIS\n.B dustlap\n[\\fIoptions\\fR] [\\fItrack-number\\fR]\n";
    page += ".SH DESCRIPTION\n";
    page +=
        "Dustlap is a two-player, split-screen, top-down rally racer. The red car (player 1) and the blue car "
        "(player 2) share one keyboard, and optionally gamepads; tap the handbrake while steering to drift "
        "through corners. Practice gives endless laps with ghost cars of the best laps; a race of 3, 5 or 10 laps "
        "has a countdown and a winner.\n";
    page +=
        ".PP\nStarted from a folder that holds the folders \\fIart\\fR and \\fItracks\\fR, the game uses the "
        "assets there; otherwise it uses its installed data folder.\n";
    page += ".SH OPTIONS\n";
    write_entries(page, parse_listing(after_usage(help)));
    page += ".SH KEYS\n";
    write_entries(page, parse_listing(after_usage(keys)));
    page += ".SH FILES\n";
    page += ".TP\n.I " + roff(data_dir) +
            "\nThe installed data: art, sounds, music, tracks, and \\fIinput.conf.example\\fR, a commented example "
            "of the gamepad bindings.\n";
    page +=
        ".TP\n.I ~/.local/share/Dustlap/\n"
        "(\\fB$XDG_DATA_HOME\\fR/Dustlap/) The best laps (\\fIbest_lap_times.txt\\fR), the ghosts of record laps "
        "(\\fI*.trace\\fR) and the last player names. An \\fIinput.conf\\fR here binds the gamepads; without "
        "one the game reads the one in the data folder.\n";
    page +=
        ".TP\n.I ~/.cache/Dustlap/thumbs/\n"
        "(\\fB$XDG_CACHE_HOME\\fR/Dustlap/thumbs/) The menu's track thumbnails.\n";
    return page;
}

}  // namespace

// Exits with 2 for wrong arguments and 1 when the page cannot be written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT DATA_DIR\n", argv[0]);
        return 2;
    }
    const std::string page = man_page(argv[2]);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    // Buffered data may fail to reach the disk only at the close, so both results count. The close
    // comes first in the test so that it also happens after a short write.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        // A partial page left behind could pass for a finished one in a later build.
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
