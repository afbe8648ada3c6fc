// Encodes mono samples as an MP3 file with LAME.
#pragma once

#include <string>
#include <vector>

// Samples in -1..1 at `rate` Hz, written atomically to `path` at a constant
// bitrate. The LAME tag frame is written back over the first frame, so
// decoders know the encoder delay and padding and return exactly the samples
// given here (a loop then stays a loop). False, with one line on standard
// error, when encoding fails or the tool was built without LAME.
bool write_mp3(const std::string& path, const std::vector<float>& samples, int rate, int kbps);
