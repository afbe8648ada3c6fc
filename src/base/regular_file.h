// Opening outside files for reading without ever waiting on a pipe or a
// device that someone put under a file's name.
#pragma once

#include <cstdio>
#include <string>

// A read-only descriptor for a plain file (or a link to one), in blocking
// mode; -1 for anything else or when it cannot be opened (errno is ENOENT
// when nothing has the name). The caller closes it.
int open_regular_file(const std::string& path);
// Whether the name leads to a plain file (links are followed); errno is
// ENOENT when nothing has the name. For a check ahead of a call that opens
// the file itself.
bool is_regular_file(const std::string& path);
// A stdio stream opened in `mode` ("r" or "rb") after that check; null when
// the check or the open fails.
std::FILE* fopen_regular_file(const std::string& path, const char* mode);
