/*
 * Encodes mono float samples to a constant-bitrate MP3 through LAME. The samples become 16-bit
 * PCM, go through the encoder in chunks and collect in memory, where the first frame is patched
 * before the whole file is written in one step. An encoding failure therefore leaves the target
 * path untouched.
 */
#include "mp3_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "asset_job.h"

#include <lame.h>

bool write_mp3(const std::string& path, const std::vector<float>& samples, int rate, int kbps) {
    lame_global_flags* gf = lame_init();
    if (!gf) {
        std::fprintf(stderr, "%s: lame_init failed\n", path.c_str());
        return false;
    }
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_VBR(gf, vbr_off);
    lame_set_quality(gf, 5);
    lame_set_bWriteVbrTag(gf, 1);
    // With automatic ID3 tags off, the output begins with the placeholder frame, which the copy to
    // mp3.begin() below relies on.
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        std::fprintf(stderr, "%s: lame_init_params failed\n", path.c_str());
        lame_close(gf);
        return false;
    }

    std::vector<int16_t> pcm(samples.size());
    // Clamping comes before scaling so loud samples saturate instead of wrapping: 1.5 gives 32767
    // and -1.0 gives -32767.
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));

    std::vector<unsigned char> mp3;
    const size_t chunk = 8192;
    // LAME's worst case is 1.25 bytes per sample plus 7200, here 17440 bytes for a full chunk.
    std::vector<unsigned char> out(chunk * 5 / 4 + 7200);
    bool ok = true;
    for (size_t at = 0; ok && at < pcm.size(); at += chunk) {
        int n = static_cast<int>(std::min(chunk, pcm.size() - at));
        int got = lame_encode_buffer(gf, pcm.data() + at, nullptr, n, out.data(), static_cast<int>(out.size()));
        if (got < 0)
            ok = false;
        else
            mp3.insert(mp3.end(), out.begin(), out.begin() + got);
    }
    if (ok) {
        // Flushing drains the samples LAME still buffers, and must precede the tag, which
        // describes the finished stream.
        int got = lame_encode_flush(gf, out.data(), static_cast<int>(out.size()));
        if (got < 0)
            ok = false;
        else
            mp3.insert(mp3.end(), out.begin(), out.begin() + got);
    }
    if (ok) {
        // The tag frame replaces the placeholder LAME left as the first frame.
        unsigned char tag[2880];
        // If the buffer is too small, LAME returns the size it needs, hence the comparison with
        // sizeof tag before copying.
        size_t tag_bytes = lame_get_lametag_frame(gf, tag, sizeof tag);
        if (tag_bytes == 0 || tag_bytes > sizeof tag || tag_bytes > mp3.size())
            ok = false;
        else
            std::copy(tag, tag + tag_bytes, mp3.begin());
    }
    lame_close(gf);
    if (!ok) {
        std::fprintf(stderr, "%s: MP3 encoding failed\n", path.c_str());
        return false;
    }
    return write_file_atomic(path, mp3.data(), mp3.size());
}

