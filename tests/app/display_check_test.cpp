/*
 * Checks how the game concludes that no screen can take its window. One test weighs environment
 * settings together with the sockets and device nodes on disk, using directories it makes under
 * the work directory; the other weighs the video driver asked for against the one SDL ended up
 * with. In the first test the order matters: files appear step by step, and each later expectation
 * relies on those already made.
 */
#include "app/display_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_env.h"

namespace fs = std::filesystem;

// Nothing to show a window on is told apart from every way a screen may be
// there; a video driver the player named is never second-guessed.
TEST(DisplayCheck, NoDisplayOnlyWhenNothingCouldShowAWindow) {
    const std::string run = test_env::work_dir() + "/run", dri = test_env::work_dir() + "/dri";
    fs::create_directories(run);
    fs::create_directories(dri);
    const std::string absolute_socket = run + "/elsewhere";
    // The four strings are the named video driver, the X11 display, the Wayland display and the
    // runtime directory.
    struct Case {
        DisplayEnvironment env;
        bool may_exist;
    } cases[] = {
        {{"", "", "", ""}, false},           {{"", "", "", run}, false},
        {{"", "", "wayland-1", run}, false}, {{"", "", absolute_socket, ""}, false},
        {{"dummy", "", "", ""}, true},       {{"", ":0", "", ""}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_may_exist(c.env, dri), c.may_exist)
            << "DISPLAY=" << c.env.x11_display << " WAYLAND_DISPLAY=" << c.env.wayland_display;

    std::ofstream(run + "/wayland-0").put('\n');
    std::ofstream(absolute_socket).put('\n');
    EXPECT_TRUE(display_may_exist({"", "", "", run}, dri));
    // The wayland-0 made above does not stand in for a differently named socket.
    EXPECT_FALSE(display_may_exist({"", "", "wayland-1", run}, dri));
    EXPECT_TRUE(display_may_exist({"", "", absolute_socket, ""}, dri));
    EXPECT_FALSE(display_may_exist({"", "", "", ""}, dri));
    std::ofstream(dri + "/card0").put('\n');
    EXPECT_TRUE(display_may_exist({"", "", "", ""}, dri));
}

TEST(DisplayCheck, MemoryDriversCountAsNoDisplayUnlessAskedFor) {
    EXPECT_TRUE(no_display_found(nullptr, "offscreen"));
    EXPECT_TRUE(no_display_found("", "dummy"));
    EXPECT_TRUE(no_display_found(nullptr, "evdev"));
    EXPECT_TRUE(no_display_found(nullptr, nullptr));
    EXPECT_FALSE(no_display_found(nullptr, "x11"));
    EXPECT_FALSE(no_display_found(nullptr, "wayland"));
    EXPECT_FALSE(no_display_found(nullptr, "KMSDRM"));
    EXPECT_FALSE(no_display_found("offscreen", "offscreen"));
    EXPECT_FALSE(no_display_found("dummy", "dummy"));
    // the message is one line
    const std::string m = kNoDisplayMessage;
    // The first newline is also the last character, so nothing follows it.
    EXPECT_EQ(m.find('\n'), m.size() - 1);
}
