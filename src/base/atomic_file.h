// Replacing a file that holds a player's data without ever leaving a
// truncated copy behind: a crash or a full disk mid-write keeps the old file.
#pragma once

#include <cstddef>
#include <string>

// Writes the bytes to a temporary file beside `path` ("<path>.tmp-<pid>"),
// flushes it to disk and renames it over `path`. On any failure the temporary
// file is removed, the old file is untouched and false is returned (nothing is
// printed), with errno saying why. Temporary siblings of `path` left by processes that no longer run
// are removed first.
bool replace_file_atomic(const std::string& path, const void* data, size_t bytes);
// Why a save failed, in a few words for the player, from the errno it left:
// "disk full", "read-only disk", "no permission", "folder missing", or the
// system's own words.
std::string save_error_text(int errnum);

// Gathered form for writers that produce a header and a body separately.
bool replace_file_atomic(const std::string& path, const void* head, size_t head_bytes, const void* body,
                         size_t body_bytes);

// Removes the files "<name>.tmp-<pid>" in `folder` whose process no longer
// runs: what a save killed between writing and renaming leaves behind. Only
// temporaries of `name` go when it is not empty, of any file otherwise. A
// temporary whose process is alive (it may be writing it) is never touched.
// Returns how many were removed.
int remove_stale_temp_files(const std::string& folder, const std::string& name = std::string());
