// Decoding sound files on a thread of their own while the window comes up, so
// that the first frame does not wait for the music that starts with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts decoding the files at `rate`, one after the other, in the
// background; a second call first drops what the first left untaken.
void preload_sounds(const std::vector<std::string>& paths, int32_t rate);

// The preloaded samples of `path` at `rate`, waiting for them if their decode
// is still running; the lines its decode had to say go to standard error now,
// where a decode on the spot would have written them. False when the file was
// not preloaded at that rate (or was taken already): the caller decodes it.
bool take_preloaded_sound(const std::string& path, int32_t rate, std::vector<int16_t>& samples);

// Waits for the worker and frees whatever was not taken.
void drop_preloaded_sounds();
