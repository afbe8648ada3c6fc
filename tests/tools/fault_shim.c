/* Fails or kills one chosen system call of a save, for the fault-injection
 * test. Loaded with LD_PRELOAD into the save driver; only calls on files
 * below DUSTLAP_FAULT_DIR count.
 *
 *   DUSTLAP_FAULT_OP    open, write, fsync, close, rename or link
 *   DUSTLAP_FAULT_AT    which call of that kind (1 = the first)
 *   DUSTLAP_FAULT_KIND  enospc, eio, eintr, short (write only): the call
 *                       fails so (a short write writes half); kill: SIGKILL
 *                       before the call; kill-after: SIGKILL after it
 *   DUSTLAP_FAULT_LOG   file that receives the number of calls of each kind
 *                       and whether a fault was injected, at exit
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* These values index both op_names and counts, so the order must match the names and OP_COUNT must
   stay last. */
enum { OP_OPEN, OP_WRITE, OP_FSYNC, OP_CLOSE, OP_RENAME, OP_LINK, OP_COUNT };
static const char* const op_names[OP_COUNT] = {"open", "write", "fsync", "close", "rename", "link"};

enum { MAX_FDS = 4096 };
/* Marks descriptors opened on a watched path. Calls such as write and close carry no path, so this
   table is how they are recognised. */
static unsigned char tracked[MAX_FDS];
static long counts[OP_COUNT];
static int injected;

/* -1 matches no operation, so a missing or unknown name injects nothing. */
static int fault_op = -1;
static long fault_at;
static const char* fault_kind = "";
static const char* fault_dir;

/* Runs on first use rather than from main, because a wrapped call may come earlier. fault_kind
   stays an empty string when unset, so the strcmp calls never get a null pointer. */
static void configure(void) {
    static int done;
    if (done) return;
    done = 1;
    fault_dir = getenv("DUSTLAP_FAULT_DIR");
    const char* op = getenv("DUSTLAP_FAULT_OP");
    const char* at = getenv("DUSTLAP_FAULT_AT");
    const char* kind = getenv("DUSTLAP_FAULT_KIND");
    if (kind) fault_kind = kind;
    if (at) fault_at = atol(at);
    for (int i = 0; op && i < OP_COUNT; ++i)
        if (strcmp(op, op_names[i]) == 0) fault_op = i;
}

/* Compares plain text from the start of the path: with /tmp/d as the folder, /tmp/d/a matches, but
   the same file named relative to the cwd does not. With no folder set, nothing is watched. */
static int watched_path(const char* path) {
    configure();
    return fault_dir && path && strncmp(path, fault_dir, strlen(fault_dir)) == 0;
}

static int watched_fd(int fd) {
    return fd >= 0 && fd < MAX_FDS && tracked[fd];
}

/* 0: perform the call; 1: fail it with errno set; 2: perform it, then die. */
static int decide(int op) {
    configure();
    /* Counting comes before the comparison, so the first call is number 1. With write and 2
       configured, the first watched write passes and the second gets the fault. Calls are counted
       even when no fault is due. */
    long n = ++counts[op];
    if (op != fault_op || n != fault_at) return 0;
    injected = 1;
    if (strcmp(fault_kind, "kill") == 0) raise(SIGKILL);
    if (strcmp(fault_kind, "kill-after") == 0) return 2;
    /* The errno kinds end in the return of 1 below, and the wrapper then returns -1 without
       touching errno. A short write returns 3, which write() alone acts on. */
    if (strcmp(fault_kind, "enospc") == 0)
        errno = ENOSPC;
    else if (strcmp(fault_kind, "eio") == 0)
        errno = EIO;
    else if (strcmp(fault_kind, "eintr") == 0)
        errno = EINTR;
    else if (strcmp(fault_kind, "short") == 0)
        return 3;
    else
        return 0;
    return 1;
}

/* RTLD_NEXT finds the definition after this library, normally libc's; a direct call by name would
   land in the wrapper again and recurse. */
static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

/* A dirfd of -1 stands for the open variants that take none. AT_FDCWD is a different negative
   number, so openat calls using it still take the openat branch. */
static int open_common(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    int watched = watched_path(path);
    int act = watched ? decide(OP_OPEN) : 0;
    if (act == 1) return -1;
    int fd;
    if (dirfd == -1) {
        int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))next(name);
        fd = real(path, flags, mode);
    } else {
        int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))next(name);
        fd = real(dirfd, path, flags, mode);
    }
    /* Only a successful open is tracked; from here on its writes, syncs and close count too. */
    if (watched && fd >= 0 && fd < MAX_FDS) tracked[fd] = 1;
    if (act == 2) raise(SIGKILL);
    return fd;
}

/* The mode is passed only when a file may be created, and reading an absent variadic argument is
   undefined behaviour. */
static mode_t mode_arg(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return open_common("open", -1, path, flags, mode);
}

/* With 64-bit file offsets enabled, glibc turns open into open64, so both names need a wrapper;
   they share one counter. */
int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return open_common("open64", -1, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return open_common("openat", dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
    ssize_t (*real)(int, const void*, size_t) = (ssize_t(*)(int, const void*, size_t))next("write");
    int act = watched_fd(fd) ? decide(OP_WRITE) : 0;
    if (act == 1) return -1;
    /* A 100-byte write becomes 50 and returns 50, leaving the caller to write the rest. One byte
       stays whole, as half of it would be nothing. */
    if (act == 3 && n > 1) n /= 2;
    ssize_t r = real(fd, buf, n);
    if (act == 2) raise(SIGKILL);
    return r;
}

/* fsync and fdatasync share a counter, so call 2 may be either. An injected error skips the real
   sync. */
static int sync_common(const char* name, int fd) {
    int (*real)(int) = (int (*)(int))next(name);
    int act = watched_fd(fd) ? decide(OP_FSYNC) : 0;
    if (act == 1) return -1;
    int r = real(fd);
    if (act == 2) raise(SIGKILL);
    return r;
}

int fsync(int fd) {
    return sync_common("fsync", fd);
}

int fdatasync(int fd) {
    return sync_common("fdatasync", fd);
}

int close(int fd) {
    int (*real)(int) = (int (*)(int))next("close");
    int watched = watched_fd(fd);
    int act = watched ? decide(OP_CLOSE) : 0;
    /* The number may soon be reused for a file outside the watched folder, so the mark must go. */
    if (watched) tracked[fd] = 0;
    /* Linux releases the descriptor even when close reports an error. */
    int saved = errno;
    int r = real(fd);
    if (act == 1) {
        /* The real close may have changed errno, so the injected error is put back. */
        errno = saved;
        return -1;
    }
    if (act == 2) raise(SIGKILL);
    return r;
}

int rename(const char* from, const char* to) {
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))next("rename");
    /* One watched end is enough, and a rename with both ends watched still counts once. */
    int act = watched_path(from) || watched_path(to) ? decide(OP_RENAME) : 0;
    if (act == 1) return -1;
    int r = real(from, to);
    if (act == 2) raise(SIGKILL);
    return r;
}

int link(const char* from, const char* to) {
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))next("link");
    int act = watched_path(from) || watched_path(to) ? decide(OP_LINK) : 0;
    if (act == 1) return -1;
    int r = real(from, to);
    /* At this point both names exist, so the process dies with the old and the new one in place. */
    if (act == 2) raise(SIGKILL);
    return r;
}

/* Runs at normal exit, not after SIGKILL, so the kill kinds leave no new log. A run without a
   fault logs the totals, such as "write 3", which bound the useful values of DUSTLAP_FAULT_AT. */
__attribute__((destructor)) static void write_log(void) {
    const char* path = getenv("DUSTLAP_FAULT_LOG");
    if (!path) return;
    FILE* f = fopen(path, "w");
    if (!f) return;
    for (int i = 0; i < OP_COUNT; ++i) fprintf(f, "%s %ld\n", op_names[i], counts[i]);
    fprintf(f, "injected %d\n", injected);
    fclose(f);
}
