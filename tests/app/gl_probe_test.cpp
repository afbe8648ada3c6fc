// The GL question at start-up runs against whatever X server the player has.
// A server that refuses it must cost the answer, not the game: Xlib's own
// error handler would end the process. A private Xvfb stands in for the
// server (kept from resetting when a client leaves, which would refuse the
// next one for a moment); with LIBGL_ALWAYS_INDIRECT Mesa asks the server
// itself for the context, which Xvfb, like most servers today, refuses.
#include "app/gl_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class GlQuestion : public ::testing::Test {
  protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server_ = fork();
        ASSERT_GE(server_, 0);
        if (server_ == 0) {
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) GTEST_SKIP() << "Xvfb did not start";
        old_display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override {
        unsetenv("LIBGL_ALWAYS_INDIRECT");
        if (old_display_.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", old_display_.c_str(), 1);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }

  private:
    pid_t server_ = -1;
    std::string old_display_;
};

using ErrorHandler = int (*)(void*, void*);
int g_earlier_handler_calls = 0;
int earlier_handler(void*, void*) {
    ++g_earlier_handler_calls;
    return 0;
}

// The refused question runs in a child process, which tells by its exit
// status whether it came through: Xlib's handler would have ended it with 1.
TEST_F(GlQuestion, ARefusedQuestionIsNoAnswerAndOtherErrorsStillReachTheEarlierHandler) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11) _exit(10);
        auto set_handler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
        auto open_display = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        auto close_display = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        auto destroy_window = reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(x11, "XDestroyWindow"));
        auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
        if (!set_handler || !open_display || !close_display || !destroy_window || !sync) _exit(11);
        set_handler(earlier_handler);

        setenv("LIBGL_ALWAYS_INDIRECT", "1", 1);
        if (ask_gl_renderer()) _exit(12);             // refused, yet answered
        if (g_earlier_handler_calls != 0) _exit(13);  // the question's own errors went on

        // An error on another connection, after the question: as before.
        void* display = open_display(nullptr);
        if (!display) _exit(14);
        destroy_window(display, 0);  // no such window
        sync(display, 0);
        close_display(display);
        _exit(g_earlier_handler_calls == 1 ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: ended by an X error; 12-15: see the child's steps";

    const std::optional<std::string> name = ask_gl_renderer();
    ASSERT_TRUE(name.has_value()) << "Mesa's direct GL answers on Xvfb";
    EXPECT_FALSE(name->empty());
}

}  // namespace
