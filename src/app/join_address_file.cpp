/*
 * Stores the address as a single line of text and checks it again on reading, so a caller gets
 * either an address that parses or an empty string.
 */
#include "app/join_address_file.h"

#include <cstdio>

#include "base/atomic_file.h"
#include "base/regular_file.h"
#include "frontend/menu_names.h"
#include "frontend/menu_state.h"
#include "net/net_options.h"
#include "net/protocol.h"
#include "store/data_path.h"

namespace {

// More than an address could ever be is not read further.
constexpr size_t kLineBytesRead = 256;

size_t utf8_chars(const std::string& s) {
    size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are not counted: a two-byte "é" adds
    // 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

std::string join_address_path() {
    return data_path("last_join_address.txt");
}

std::string read_join_address(const std::string& path, std::string& why) {
    why.clear();
    // A FIFO or device under the file's name must not block the game.
    std::FILE* f = fopen_regular_file(path, "r");
    if (!f) return std::string();
    std::string line;
    // Stops at 257 bytes, one past the limit, so the check below can tell a line that is too long
    // from one of exactly 256.
    for (int c = std::getc(f); c != EOF && c != '\n' && line.size() <= kLineBytesRead; c = std::getc(f))
        line += static_cast<char>(c);
    std::fclose(f);
    std::string address = trim_name(line);
    JoinAddress parsed;
    // A blank first line counts as no address, and `why` stays empty.
    if (address.empty()) return std::string();
    if (line.size() > kLineBytesRead || !is_clean_text(address) ||
        utf8_chars(address) > static_cast<size_t>(kMaxAddressChars) || !parse_join_address(address.c_str(), parsed)) {
        why = "last_join_address.txt: not an address (HOST or HOST:PORT); the join field starts empty";
        return std::string();
    }
    return address;
}

bool write_join_address(const std::string& path, const std::string& address) {
    const std::string text = address + "\n";
    return replace_file_atomic(path, text.data(), text.size());
}
