#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

bool write_all(int fd, const void* data, size_t bytes) {
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        ssize_t n = ::write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

constexpr char kTempMark[] = ".tmp-";

// The process id in "<name>.tmp-<pid>", or 0 when the name has not that form.
long temp_owner(const char* file_name, const std::string& name) {
    const char* mark = std::strstr(file_name, kTempMark);
    if (!mark || mark == file_name) return 0;
    // The last mark counts: a file may itself be called "a.tmp-1.txt".
    for (const char* next = mark; (next = std::strstr(next + 1, kTempMark));) mark = next;
    if (!name.empty() && (static_cast<size_t>(mark - file_name) != name.size() ||
                          std::strncmp(file_name, name.c_str(), name.size()) != 0))
        return 0;
    const char* digits = mark + sizeof kTempMark - 1;
    if (*digits < '1' || *digits > '9') return 0;
    long pid = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        pid = pid * 10 + (*p - '0');
        if (pid > INT_MAX) return 0;
    }
    return pid;
}

// A process we may not signal (another user's) still runs.
bool process_runs(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string base_name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself survive a power cut; a failure here is not worth
// failing the save for, the data is already in place.
void sync_folder(const std::string& path) {
    int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int remove_stale_temp_files(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const long own = static_cast<long>(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        long pid = temp_owner(entry->d_name, name);
        // Our own temporary is the caller's business (it may be writing it).
        if (pid == 0 || pid == own || process_runs(pid)) continue;
        std::string path = (folder.empty() ? std::string() : folder + "/") + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool replace_file_atomic(const std::string& path, const void* head, size_t head_bytes, const void* body,
                         size_t body_bytes) {
    if (path.empty()) return false;
    // Before writing, so that what a killed save left cannot fill the disk
    // this save needs.
    remove_stale_temp_files(folder_of(path), base_name_of(path));
    // Same folder as the target, so the rename never crosses file systems.
    std::string tmp = path + ".tmp-" + std::to_string(static_cast<long>(::getpid()));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Left over from a crashed run that had our process id.
        ::unlink(tmp.c_str());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return false;
    bool ok =
        (head_bytes == 0 || write_all(fd, head, head_bytes)) && (body_bytes == 0 || write_all(fd, body, body_bytes));
    ok = ok && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        // The cause, for the caller to tell the player, not the clean-up's.
        errno = failure;
        return false;
    }
    sync_folder(path);
    return true;
}

std::string save_error_text(int errnum) {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
            return "disk full";
        case EROFS:
            return "read-only disk";
        case EACCES:
        case EPERM:
            return "no permission";
        case ENOENT:
        case ENOTDIR:
            return "folder missing";
        case 0:
            return "write failed";
        default: {
            std::string text = std::strerror(errnum);
            if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
            return text;
        }
    }
}

bool replace_file_atomic(const std::string& path, const void* data, size_t bytes) {
    return replace_file_atomic(path, data, bytes, nullptr, 0);
}
