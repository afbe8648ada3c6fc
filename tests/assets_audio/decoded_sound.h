// The asset files decoded as the game decodes them (mono, 16-bit, 22050 Hz),
// and the level measures the sound tests share.
#pragma once

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

// The six songs the asset tool makes: the menu song, the four race songs in
// playlist order, and the game-over song.
inline const char* const kSongs[] = {
    "music/Gallop Over Pine Hills -- game 1.mp3",
    "music/Gallop Over Pine Hills -- game 2.mp3",
    "music/Booting GEM Dreams.mp3",
    "music/Relentless Grid.mp3",
    "music/Twin Rivers C64.mp3",
    "music/ZuRuvuz - Meadow Run Arcade 2.mp3",
};

constexpr int kRate = 22050;

inline std::vector<int16_t> decode(const std::string& path) {
    std::vector<int16_t> out;
    mpg123_init();
    int err = 0;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return out;
    mpg123_format_none(h);
    mpg123_format(h, kRate, MPG123_MONO, MPG123_ENC_SIGNED_16);
    mpg123_param2(h, MPG123_FORCE_RATE, kRate, 0);
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        unsigned char buf[16384];
        for (;;) {
            size_t got = 0;
            int r = mpg123_read(h, buf, sizeof buf, &got);
            const int16_t* s = reinterpret_cast<const int16_t*>(buf);
            out.insert(out.end(), s, s + got / 2);
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return out;
}

inline double rms_dbfs(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0;
    count = std::min(count, s.size() - from);
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return 10 * std::log10(sum / std::max<size_t>(1, count) / (32768.0 * 32768.0) + 1e-20);
}

// The level of the loud part: the mean power of the 100 ms windows that come
// within 10 dB of the loudest one, so fade-ins, tails and pauses do not pull
// a sound down. A sound shorter than one window is measured whole.
inline double loud_part_dbfs(const std::vector<int16_t>& s) {
    const size_t w = kRate / 10;
    if (s.size() < w) return rms_dbfs(s, 0, s.size());
    std::vector<double> levels;
    for (size_t at = 0; at + w <= s.size(); at += w) levels.push_back(rms_dbfs(s, at, w));
    const double top = *std::max_element(levels.begin(), levels.end());
    double power = 0;
    int n = 0;
    for (double l : levels)
        if (l >= top - 10) power += std::pow(10.0, l / 10), ++n;
    return 10 * std::log10(power / n);
}

}  // namespace sound_test
