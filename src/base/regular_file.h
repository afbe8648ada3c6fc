// Opening outside files for reading without ever waiting on a pipe or a
// device that someone put under a file's name.
#pragma once

#include <string>

// A read-only descriptor for a plain file (or a link to one), in blocking
// mode; -1 for anything else or when it cannot be opened. The caller closes it.
int open_regular_file(const std::string& path);
