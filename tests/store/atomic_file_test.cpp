// Replacing a player's file: what a killed save leaves behind is cleared by a
// later save, and a temporary another running process is writing is not.
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/data_path.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public store_test::DataDirTest {
  protected:
    void TearDown() override {
        if (live_ > 0) {
            ::close(live_pipe_);
            ::waitpid(live_, nullptr, 0);
        }
    }

    // The id of a process that has ended (and been reaped).
    static long dead_pid() {
        pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    // The id of a child that runs until the test ends.
    long live_pid() {
        int fds[2];
        if (::pipe(fds) != 0) return 0;
        live_ = ::fork();
        if (live_ == 0) {
            ::close(fds[1]);
            char c;
            while (::read(fds[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        live_pipe_ = fds[1];
        return live_;
    }

    static std::vector<std::string> entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data_dir())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    pid_t live_ = 0;
    int live_pipe_ = -1;
};

TEST_F(AtomicFileTest, ASaveRemovesOnlyItsOwnStaleTemporaries) {
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(live_pid());
    ASSERT_NE(live, "0");
    const std::string store = "best_lap_times.txt";
    for (const std::string& name : {store + ".tmp-" + dead, store + ".tmp-" + live, "Rasmo.oval.trace.tmp-" + dead})
        ASSERT_TRUE(test_env::write_text(data_path(name), std::string(1000, 'x')));

    ASSERT_TRUE(replace_file_atomic(data_path(store), "new", 3));
    EXPECT_EQ(test_env::read_text(data_path(store)), "new");
    // The live writer's file stays; another file's leftovers wait for their
    // own save or the next start.
    EXPECT_EQ(entries(), (std::vector<std::string>{"Rasmo.oval.trace.tmp-" + dead, store, store + ".tmp-" + live}));
    EXPECT_EQ(test_env::read_text(data_path(store + ".tmp-" + live)), std::string(1000, 'x'));
}

TEST_F(AtomicFileTest, TheStartSweepTakesEveryDeadTemporaryAndNothingElse) {
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(live_pid());
    const std::string own = std::to_string(::getpid());
    const std::vector<std::string> stale = {"a.trace.tmp-" + dead, "best_lap_times.txt.tmp-" + dead,
                                            "last_player_names.txt.tmp-" + dead, "x.tmp-1.tmp-" + dead};
    const std::vector<std::string> kept = {
        "a.trace",
        "a.trace.tmp-" + live,  // being written by a running process
        "a.trace.tmp-" + own,   // ours: the save in progress owns it
        "b.tmp-",
        "b.tmp-0",
        "b.tmp-12x",
        "b.tmp-+5",
        "b.tmp-99999999999999999999",
        ".tmp-" + dead,  // no file it could belong to
        "x.tmp-" + dead + ".txt",
    };
    for (const auto& name : stale) ASSERT_TRUE(test_env::write_text(data_path(name), "partial"));
    for (const auto& name : kept) ASSERT_TRUE(test_env::write_text(data_path(name), "keep"));
    fs::create_directory(data_path("folder.tmp-" + dead));

    EXPECT_EQ(remove_stale_temp_files(data_dir()), static_cast<int>(stale.size()));
    std::vector<std::string> expected = kept;
    expected.push_back("folder.tmp-" + dead);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
}

}  // namespace
