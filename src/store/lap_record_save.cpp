#include "store/lap_record_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/atomic_file.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "store/trace_files.h"

namespace {

// The ghost file as it was before this save, kept under a name of its own
// until the store holds the new entry, and put back when it cannot. A hard
// link costs no disk space, which is what is short when saves fail; where
// the file system has no links the file itself is moved aside. The name ends
// in ".tmp-<pid>", so what a killed save leaves is cleared at the next start.
struct GhostBackup {
    std::string path, backup;
    bool held = false;

    explicit GhostBackup(const std::string& ghost_path)
        : path(ghost_path), backup(ghost_path + ".old.tmp-" + std::to_string(static_cast<long>(::getpid()))) {}

    // False when there is something under the ghost's name that cannot be
    // kept: anything but a plain file is not ours to move, so no ghost is
    // written over it.
    bool keep() {
        ::unlink(backup.c_str());
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;  // no old ghost under this name
        if (!S_ISREG(st.st_mode)) return false;
        if (::link(path.c_str(), backup.c_str()) == 0 || std::rename(path.c_str(), backup.c_str()) == 0)
            return held = true;
        return false;
    }
    // The old file back in place of the new one, or no file when there was none.
    void restore() {
        if (!held) {
            ::unlink(path.c_str());
        } else if (std::rename(backup.c_str(), path.c_str()) == 0) {
            // renaming a link onto the file it links to leaves both names
            ::unlink(backup.c_str());
        }
        held = false;
    }
    void drop() {
        if (held) ::unlink(backup.c_str());
        held = false;
    }
};

}  // namespace

SavedLap record_lap_with_ghost(const std::string& name, const TrackKey& track, const std::string& ghost_file,
                               double seconds, const std::vector<CarState>& ghost, int32_t substeps) {
    const std::string ghost_path = ghost.empty() ? std::string() : stored_trace_path(ghost_file);
    LapOffer offer = offer_lap(name, track, ghost_path.empty() ? std::string() : ghost_file, seconds);
    SavedLap saved;
    saved.result = offer.result;
    if (offer.result == 0) return saved;
    // Why the store was not written, read right after the write that failed.
    auto store_problem = [&offer] {
        return offer.writable ? save_error_text(errno) : std::string("best-lap file unreadable");
    };
    if (ghost_path.empty() || !offer.writable) {
        saved.store_saved = save_offer(offer);
        if (!saved.store_saved) saved.problem = store_problem();
        return saved;
    }
    GhostBackup old(ghost_path);
    if (!old.keep()) {
        saved.ghost_failed = true;
        saved.problem = "ghost file in the way";
        return saved;
    }
    errno = 0;
    if (!write_trace(ghost_path, ghost, substeps)) {
        saved.problem = save_error_text(errno);
        old.restore();
        saved.ghost_failed = true;
        return saved;
    }
    saved.ghost_saved = true;
    if (!save_offer(offer)) {
        saved.problem = store_problem();
        old.restore();
        saved.ghost_saved = false;
        return saved;
    }
    old.drop();
    saved.store_saved = true;
    return saved;
}
