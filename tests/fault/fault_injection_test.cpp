// Saves of the best-lap store, a ghost, a report, and a record lap with its
// ghost under injected faults:
// every open, write, fsync, close and rename of a save fails in turn (no
// space, I/O error, interrupted, short write) or the process is killed just
// before or after it, and saves are killed at whatever point they have
// reached. After each fault the file is the previous one byte for byte or the
// new one complete, a save that reports success has written the new one, and
// no temporary file is left once a later save has run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "save_generations.h"
#include "store/lap_records.h"
#include "test_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    bool killed = false;
    int status = -1;
};

struct Fault {
    std::string op, kind;
    int at = 0;
};

// Starts the driver with the shim (when `fault` names an op, or `log` is
// set); returns its pid. Its standard output goes to `out_fd` when given.
pid_t start_driver(const std::vector<std::string>& args, const std::string& dir, const Fault* fault,
                   const std::string& log, int out_fd) {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0";
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            asan = std::string(*e) + ":verify_asan_link_order=0";
        else if (std::strncmp(*e, "DUSTLAP_FAULT_", 14) != 0 && std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.push_back(*e);
    }
    env.push_back(asan);
    if (fault || !log.empty()) {
        env.push_back(std::string("LD_PRELOAD=") + FAULT_SHIM);
        env.push_back("DUSTLAP_FAULT_DIR=" + dir);
    }
    if (fault) {
        env.push_back("DUSTLAP_FAULT_OP=" + fault->op);
        env.push_back("DUSTLAP_FAULT_AT=" + std::to_string(fault->at));
        env.push_back("DUSTLAP_FAULT_KIND=" + fault->kind);
    }
    if (!log.empty()) env.push_back("DUSTLAP_FAULT_LOG=" + log);
    std::vector<std::string> argv = {SAVE_DRIVER};
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out_fd >= 0 ? out_fd : null, 1);
        ::dup2(null, 2);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    return pid;
}

Outcome wait_driver(pid_t pid) {
    Outcome r;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return r;
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Outcome run_driver(const std::vector<std::string>& args, const std::string& dir, const Fault* fault = nullptr,
                   const std::string& log = std::string()) {
    return wait_driver(start_driver(args, dir, fault, log, -1));
}

// How many calls of each kind the shim saw, from its log; empty without one.
std::map<std::string, int> call_counts(const std::string& log) {
    std::map<std::string, int> calls;
    std::FILE* f = std::fopen(log.c_str(), "r");
    if (!f) return calls;
    char op[32];
    int n = 0;
    while (std::fscanf(f, "%31s %d", op, &n) == 2) calls[op] = n;
    std::fclose(f);
    return calls;
}

bool temporaries_left(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

// The report carries the day it was written; nothing else differs between
// two runs of one generation.
std::string without_date(std::string pdf) {
    const std::string mark = "best lap times  ";
    size_t at = pdf.find(mark);
    if (at != std::string::npos && at + mark.size() + 10 <= pdf.size()) pdf.replace(at + mark.size(), 10, 10, 'D');
    return pdf;
}

class FaultInjection : public ::testing::Test {
  protected:
    void set_up(const std::string& kind) {
        kind_ = kind;
        dir_ = test_env::work_dir() + "/" + kind;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (kind == "report") {
            ref_dir_ = test_env::work_dir() + "/report-reference";
            fs::remove_all(ref_dir_);
            fs::create_directories(ref_dir_);
            ASSERT_EQ(run_driver({"prep", dir_}, dir_).status, 0);
            ASSERT_EQ(run_driver({"prep", ref_dir_}, ref_dir_).status, 0);
        }
        file_ = dir_ + "/" +
                (kind == "store"   ? save_gen::kStoreFile
                 : kind == "ghost" ? save_gen::kGhostFile
                                   : save_gen::kReportFile);
    }

    std::string expected(int generation) {
        if (kind_ == "store") return format_lap_records(save_gen::store(generation));
        if (kind_ == "ghost") {
            std::vector<CarState> lap = save_gen::ghost(generation);
            uint32_t header[2] = {10, static_cast<uint32_t>(lap.size())};
            std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
            bytes.append(reinterpret_cast<const char*>(lap.data()), lap.size() * sizeof(CarState));
            return bytes;
        }
        int player = generation % save_gen::kReportPlayers;
        auto it = reports_.find(player);
        if (it != reports_.end()) return it->second;
        EXPECT_EQ(run_driver({"save", "report", std::to_string(generation), ref_dir_}, ref_dir_).status, 0);
        return reports_[player] = without_date(test_env::read_text(ref_dir_ + "/" + save_gen::kReportFile));
    }

    std::string current() {
        std::string bytes = test_env::read_text(file_);
        return kind_ == "report" ? without_date(bytes) : bytes;
    }

    std::vector<std::string> save_args(int generation) { return {"save", kind_, std::to_string(generation), dir_}; }

    // Every call of every op of one save, failed or killed in every way.
    void inject_every_fault() {
        ASSERT_EQ(run_driver(save_args(1), dir_).status, 0);
        ASSERT_EQ(current(), expected(1));
        const std::string log = test_env::work_dir() + "/" + kind_ + ".calls";
        ASSERT_EQ(run_driver(save_args(2), dir_, nullptr, log).status, 0);
        ASSERT_EQ(current(), expected(2));
        std::map<std::string, int> calls = call_counts(log);
        ASSERT_FALSE(calls.empty());
        for (const char* o : {"open", "write", "fsync", "close"}) EXPECT_GE(calls[o], 1) << kind_ << " " << o;
        EXPECT_EQ(calls["rename"], 1) << kind_;

        ASSERT_EQ(run_driver(save_args(1), dir_).status, 0);
        const std::string previous = expected(1), next = expected(2);
        for (const char* o : {"open", "write", "fsync", "close", "rename"}) {
            std::vector<std::string> kinds = {"enospc", "eio", "eintr", "kill", "kill-after"};
            if (std::string(o) == "write") kinds.push_back("short");
            for (int at = 1; at <= calls[o]; ++at) {
                for (const std::string& k : kinds) {
                    const Fault fault{o, k, at};
                    const std::string what = kind_ + ": " + k + " at " + o + " " + std::to_string(at);
                    Outcome r = run_driver(save_args(2), dir_, &fault);
                    ++injected_;
                    std::string now = current();
                    bool kept = now == previous, replaced = now == next;
                    if (!kept && !replaced) ++lost_;
                    EXPECT_TRUE(kept || replaced) << what << ": the file is neither the old nor the new one";
                    if (k == "kill" || k == "kill-after") {
                        EXPECT_TRUE(r.killed) << what;
                    } else {
                        // Success is reported exactly when the new file is there.
                        EXPECT_EQ(r.status == 0, replaced) << what << ": status " << r.status;
                        EXPECT_FALSE(temporaries_left(dir_)) << what;
                    }
                    ASSERT_EQ(run_driver(save_args(1), dir_).status, 0) << what;
                    EXPECT_EQ(current(), previous) << what;
                    EXPECT_FALSE(temporaries_left(dir_)) << what << ": left after the next save";
                }
            }
        }
    }

    // Saves back to back, killed right after the driver reports the first,
    // second or third of them: each kill lands in whatever the next save is
    // doing then.
    void kill_during_saves(int kills) {
        int generation = 10;
        for (int i = 0; i < kills; ++i) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            pid_t pid = start_driver({"loop", kind_, std::to_string(generation), dir_}, dir_, nullptr, "", fds[1]);
            ::close(fds[1]);
            std::FILE* out = ::fdopen(fds[0], "r");
            int last = -1, seen = 0;
            char line[256];
            auto next_saved = [&] {
                while (std::fgets(line, sizeof line, out))
                    if (std::sscanf(line, "saved %d", &last) == 1) return true;
                return false;
            };
            while (seen < 1 + i % 3 && next_saved()) ++seen;
            ::kill(pid, SIGKILL);
            Outcome r = wait_driver(pid);
            // Saves finished before the kill landed are still in the pipe.
            while (next_saved()) {
            }
            std::fclose(out);
            ASSERT_GE(seen, 1 + i % 3) << kind_ << ": the driver stopped saving";
            EXPECT_TRUE(r.killed);
            ++killed_;
            std::string now = current();
            bool whole = now == expected(last) || now == expected(last + 1);
            if (!whole) ++lost_;
            EXPECT_TRUE(whole) << kind_ << ": killed after generation " << last;
            generation = last + 2;
        }
        ASSERT_EQ(run_driver(save_args(generation), dir_).status, 0);
        EXPECT_EQ(current(), expected(generation));
        EXPECT_FALSE(temporaries_left(dir_)) << kind_ << ": left after the next save";
    }

    void report_counts() {
        std::printf("fault injection, %s: %d faults injected, %d saves killed from outside, files lost: %d\n",
                    kind_.c_str(), injected_, killed_, lost_);
        RecordProperty("faults_injected", injected_);
        RecordProperty("kills", killed_);
        RecordProperty("files_lost", lost_);
        EXPECT_EQ(lost_, 0);
    }

    std::string kind_, dir_, ref_dir_, file_;
    std::map<int, std::string> reports_;
    int injected_ = 0, killed_ = 0, lost_ = 0;
};

TEST_F(FaultInjection, BestLapStoreSaves) {
    set_up("store");
    inject_every_fault();
    kill_during_saves(12);
    report_counts();
}

TEST_F(FaultInjection, GhostSaves) {
    set_up("ghost");
    inject_every_fault();
    kill_during_saves(12);
    report_counts();
}

std::string ghost_bytes(int generation) {
    std::vector<CarState> lap = save_gen::ghost(generation);
    uint32_t header[2] = {10, static_cast<uint32_t>(lap.size())};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(lap.data()), lap.size() * sizeof(CarState));
    return bytes;
}

// A record lap writes its ghost and then the store. Whatever call of that
// fails, the store and the ghost it names are both the old ones or both the
// new ones, and success is reported exactly when they are the new ones; a
// killed save never leaves a store whose entry names a missing ghost or one
// older than its lap. Both when the old entry names the same ghost file as
// the new lap and when it names another (the track renamed since).
TEST(FaultInjectionRecord, TheGhostIsWrittenBeforeTheStoreAndNeitherAlone) {
    int injected = 0, broken = 0;
    for (const char* old_ghost : {save_gen::kGhostFile, save_gen::kOldGhostFile}) {
        const bool renamed = std::string(old_ghost) != save_gen::kGhostFile;
        const std::string dir = test_env::work_dir() + "/record-" + old_ghost;
        const std::string data = dir + "/xdg/Dustlap/";
        const std::string old_store = format_lap_records(save_gen::record_store(1, old_ghost));
        const std::string new_store = format_lap_records(save_gen::record_store(2, save_gen::kGhostFile));
        const auto prep = [&] {
            fs::remove_all(dir);
            fs::create_directories(dir);
            ASSERT_EQ(run_driver({"record-prep", old_ghost, dir}, dir).status, 0);
        };
        const std::string save[] = {"save", "record", "2", dir};
        const std::vector<std::string> args(std::begin(save), std::end(save));

        prep();
        const std::string log = dir + ".calls";
        ASSERT_EQ(run_driver(args, dir, nullptr, log).status, 0);
        EXPECT_EQ(test_env::read_text(data + save_gen::kStoreFile), new_store);
        EXPECT_EQ(test_env::read_text(data + save_gen::kGhostFile), ghost_bytes(2));
        std::map<std::string, int> calls = call_counts(log);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls["rename"], 2) << old_ghost;              // the ghost's, then the store's
        EXPECT_EQ(calls["link"], renamed ? 0 : 1) << old_ghost;  // the old ghost kept aside

        for (const char* o : {"open", "write", "fsync", "close", "rename", "link"}) {
            std::vector<std::string> kinds = {"enospc", "eio", "eintr", "kill", "kill-after"};
            if (std::string(o) == "write") kinds.push_back("short");
            for (int at = 1; at <= calls[o]; ++at) {
                for (const std::string& k : kinds) {
                    prep();
                    const Fault fault{o, k, at};
                    const std::string what = std::string(old_ghost) + ": " + k + " at " + o + " " + std::to_string(at);
                    Outcome r = run_driver(args, dir, &fault);
                    ++injected;
                    const std::string store = test_env::read_text(data + save_gen::kStoreFile);
                    const std::string ghost = test_env::read_text(data + save_gen::kGhostFile);
                    const std::string kept_ghost = test_env::read_text(data + old_ghost);
                    const bool is_new = store == new_store && ghost == ghost_bytes(2);
                    const bool is_old = store == old_store && kept_ghost == ghost_bytes(1) &&
                                        (!renamed || !fs::exists(data + save_gen::kGhostFile));
                    if (k == "kill" || k == "kill-after") {
                        EXPECT_TRUE(r.killed) << what;
                        const bool named_ghost_whole =
                            store == new_store ? ghost == ghost_bytes(2)
                                               : store == old_store && (kept_ghost == ghost_bytes(1) ||
                                                                        (!renamed && kept_ghost == ghost_bytes(2)));
                        if (!named_ghost_whole) ++broken;
                        EXPECT_TRUE(named_ghost_whole) << what << ": the store names a ghost that is not its lap's";
                        // what the killed save left goes at the next start
                        remove_stale_temp_files(data);
                    } else {
                        if (!is_new && !is_old) ++broken;
                        EXPECT_TRUE(is_new || is_old) << what << ": the store and the ghost do not belong together";
                        EXPECT_EQ(r.status == 0, is_new) << what << ": status " << r.status;
                    }
                    EXPECT_FALSE(temporaries_left(data)) << what;
                }
            }
        }
    }
    std::printf("fault injection, record with ghost: %d faults injected, pairs broken: %d\n", injected, broken);
    EXPECT_EQ(broken, 0);
}

// What a record that cannot be kept tells the players, by the failing call:
// a full disk says so, whether it is the ghost's write or the store's.
TEST(FaultInjectionRecord, ARecordNotKeptSaysWhy) {
    const std::string dir = test_env::work_dir() + "/record-why";
    const std::string save[] = {"save", "record", "2", dir};
    const std::vector<std::string> args(std::begin(save), std::end(save));
    struct Case {
        Fault fault;
        const char* told;
    } cases[] = {{{"write", "enospc", 1}, "not kept: disk full\n"},  // the ghost
                 {{"write", "enospc", 2}, "not kept: disk full\n"},  // the store
                 {{"fsync", "eio", 1}, "not kept: input/output error\n"},
                 {{"rename", "enospc", 2}, "not kept: disk full\n"},
                 {{"open", "none", 99}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.op + " " + c.fault.kind + " " + std::to_string(c.fault.at));
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_EQ(run_driver({"record-prep", save_gen::kGhostFile, dir}, dir).status, 0);
        const std::string out = dir + ".out";
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const Outcome r = wait_driver(start_driver(args, dir, &c.fault, std::string(), fd));
        ::close(fd);
        EXPECT_EQ(test_env::read_text(out), c.told);
        EXPECT_EQ(r.status == 0, std::string(c.told).empty());
    }
}

TEST_F(FaultInjection, ReportSaves) {
    set_up("report");
    inject_every_fault();
    kill_during_saves(9);
    report_counts();
}

}  // namespace
