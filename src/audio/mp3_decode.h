// Whole-file MP3 decoding into memory for the mixer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes the file to mono signed 16-bit samples resampled to `rate`. Empty on
// any failure, with one line on standard error, or appended to `messages`
// when given (a decode ahead of time keeps its lines for when it is used).
std::vector<int16_t> decode_mp3(const std::string& path, int32_t rate, std::string* messages = nullptr);
