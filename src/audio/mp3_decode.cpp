#include "audio/mp3_decode.h"

#include <mpg123.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/regular_file.h"

namespace {

void say(std::string* messages, const std::string& line) {
    if (messages)
        *messages += line + "\n";
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::vector<int16_t> decode_mp3(const std::string& path, int32_t rate, std::string* messages) {
    std::vector<int16_t> out;
    if (mpg123_init() != MPG123_OK) {
        say(messages, "mpg123_init failed");
        return out;
    }
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        say(messages, std::string("mpg123_new failed: ") + mpg123_plain_strerror(err));
        mpg123_exit();
        return out;
    }
    // Only one output format is allowed, and the rate is forced, so every file
    // comes out as the mixer plays it whatever it was encoded at.
    mpg123_format_none(mh);
    mpg123_format(mh, rate, MPG123_MONO, MPG123_ENC_SIGNED_16);
    mpg123_param2(mh, MPG123_FORCE_RATE, rate, 0);
    // The library's own diagnostics would add lines beside ours.
    mpg123_param2(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);

    // Only a plain file is handed over: a pipe under a sound's name would
    // hold the start-up before any event is read, deaf to SIGTERM.
    int fd = open_regular_file(path);
    if (fd < 0 || mpg123_open_fd(mh, fd) != MPG123_OK) {
        say(messages,
            "mpg123_open(" + path + ") failed: " + (fd < 0 ? "not a readable regular file" : mpg123_strerror(mh)));
        if (fd >= 0) ::close(fd);
        mpg123_delete(mh);
        mpg123_exit();
        return out;
    }

    unsigned char buf[16384];
    for (;;) {
        size_t done = 0;
        int r = mpg123_read(mh, buf, sizeof buf, &done);
        size_t n = done / 2;
        if (n > 0) {
            // mpg123 writes native-endian samples; an odd trailing byte is dropped.
            size_t at = out.size();
            out.resize(at + n);
            std::memcpy(out.data() + at, buf, n * 2);
        }
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
        if (r != MPG123_DONE) say(messages, "mpg123_read(" + path + ") error: " + mpg123_strerror(mh));
        break;
    }
    mpg123_close(mh);  // leaves the descriptor to us
    ::close(fd);
    mpg123_delete(mh);
    mpg123_exit();
    return out;
}
