// The address a network race was last joined at, kept in
// "last_join_address.txt" in the per-user data folder, so the menu's join
// field offers it again next time.
#pragma once

#include <string>

// data_path("last_join_address.txt").
std::string join_address_path();

// The address on the file's first line, trimmed; empty when there is no file.
// A line that is not an address the join field could hold (HOST or
// HOST:PORT, at most kMaxAddressChars characters) is left alone, and `why`
// says so in one line.
std::string read_join_address(const std::string& path, std::string& why);
// "ADDRESS\n", replacing the file atomically; a failed write keeps the old file.
bool write_join_address(const std::string& path, const std::string& address);
