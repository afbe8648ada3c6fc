// Shared by the fuzz harnesses: a private folder for the files a parser reads
// and writes, and a check that stops the run where an oracle fails.
//
// A harness is one file <name>_fuzz.cpp defining LLVMFuzzerTestOneInput (and,
// when it needs set-up, LLVMFuzzerInitialize); its seeds live in
// corpus/<name>/. The build picks both up: libFuzzer runs it under
// `make fuzz`, and `make test` replays the seeds under the sanitizers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#define FUZZ_CHECK(cond, ...)                                                              \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: oracle failed: %s\n", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                             \
            std::fputc('\n', stderr);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace fuzz {

// A fresh temporary folder made the working folder, with XDG_DATA_HOME inside
// it so the per-user data folder is private too. Call before anything asks
// for the data folder.
inline const std::string& work_dir() {
    static const std::string dir = [] {
        // Memory-backed when the machine has it: every input is written to
        // and read from a file, and saves flush to disk.
        struct stat st {};
        std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : "/tmp";
        std::string tmpl = base + "/dustlap-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl.data());
        if (!made) std::abort();
        std::string d = made;
        static std::string remove_at_exit;
        remove_at_exit = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(remove_at_exit, ec);
        });
        if (chdir(d.c_str()) != 0) std::abort();
        std::string xdg = d + "/xdg";
        mkdir(xdg.c_str(), 0700);
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return d;
    }();
    return dir;
}

inline bool write_file(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

inline bool write_file(const std::string& path, const std::string& text) {
    return write_file(path, text.data(), text.size());
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace fuzz
