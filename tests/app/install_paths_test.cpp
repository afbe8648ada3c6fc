/*
 * Checks where the game looks for its data and for the player's files. folder and game_folder
 * build small trees under the test's working folder for the checks that look at the disk, while
 * the checks on path text run on fixed strings. The last test depends on the process itself: it
 * changes the working folder, calls the functions that work from the process's own state, and
 * changes back.
 */
#include "base/install_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/data_path.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the test's working folder.
std::string folder(const std::string& name) {
    fs::path p = fs::path(test_env::work_dir()) / name;
    // A folder left by an earlier run could hold entries a test needs absent, such as tracks in
    // art_only.
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// The least that counts as a game folder: both subfolders are there but empty, so their contents
// play no part in the answer.
std::string game_folder(const std::string& name) {
    std::string dir = folder(name);
    fs::create_directories(dir + "/art");
    fs::create_directories(dir + "/tracks");
    return dir;
}

TEST(InstallPaths, GameFolderNeedsArtAndTracksFolders) {
    EXPECT_TRUE(is_game_folder(game_folder("both")));

    std::string art_only = folder("art_only");
    fs::create_directories(art_only + "/art");
    EXPECT_FALSE(is_game_folder(art_only));

    std::string tracks_file = folder("tracks_file");
    fs::create_directories(tracks_file + "/art");
    // The name is right but the entry is a plain file, so it is not enough that something called
    // tracks exists.
    test_env::write_text(tracks_file + "/tracks", "not a folder");
    EXPECT_FALSE(is_game_folder(tracks_file));

    // the tests and the end-to-end scripts run from folders of links
    std::string linked = folder("linked");
    std::string real = game_folder("real");
    // The entries themselves are links, so the check has to follow them to the folders behind.
    fs::create_directory_symlink(real + "/art", linked + "/art");
    fs::create_directory_symlink(real + "/tracks", linked + "/tracks");
    EXPECT_TRUE(is_game_folder(linked));

    EXPECT_FALSE(is_game_folder(""));
    EXPECT_FALSE(is_game_folder(test_env::work_dir() + "/missing"));
}

// from_bin is resolved against the folder holding the executable, with .. folded away: /opt/dl/bin
// and ../share/dustlap/ give /opt/dl/share/dustlap, without the closing slash. An empty executable
// path gives an empty result, not a relative one.
TEST(InstallPaths, DataFolderBesideTheExecutable) {
    struct Case {
        const char* exe;
        const char* from_bin;
        const char* expected;
    } cases[] = {
        {"/usr/local/games/dustlap", "../share/games/dustlap", "/usr/local/share/games/dustlap"},
        {"/opt/dl/bin/dustlap", "../share/dustlap/", "/opt/dl/share/dustlap"},
        {"/usr/games/dustlap", "../share/games/dustlap", "/usr/share/games/dustlap"},
        {"", "../share/games/dustlap", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(data_dir_beside(c.exe, c.from_bin), c.expected) << c.exe;
}

// The arguments are the working folder, the folder beside the executable and the fixed one, in
// order of preference. An empty answer means staying in the working folder.
TEST(InstallPaths, StartUpDecision) {
    const std::string work_game = game_folder("work_game");
    const std::string work_plain = folder("work_plain");
    const std::string beside = game_folder("beside");
    const std::string fixed = game_folder("fixed");
    const std::string missing = test_env::work_dir() + "/missing";

    // a game folder as the working folder always wins, as before installing
    EXPECT_EQ(choose_data_dir(work_game, beside, fixed), "");
    EXPECT_EQ(choose_data_dir(work_plain, beside, fixed), beside);
    EXPECT_EQ(choose_data_dir(work_plain, missing, fixed), fixed);
    EXPECT_EQ(choose_data_dir(work_plain, "", fixed), fixed);
    // nothing installed: stay, and let the missing assets be reported as ever
    EXPECT_EQ(choose_data_dir(work_plain, missing, ""), "");
    EXPECT_EQ(choose_data_dir(work_plain, work_plain, missing), "");
}

// An absolute path is kept and a relative one is joined to the folder, with .. left as typed. An
// empty path stays empty, so it does not turn into the folder itself.
TEST(InstallPaths, TypedPathsStayInTheTypedFolder) {
    EXPECT_EQ(path_from("/home/vuz", "Vuz_Ozo_highscores.pdf"), "/home/vuz/Vuz_Ozo_highscores.pdf");
    EXPECT_EQ(path_from("/home/vuz", "out/laps.pdf"), "/home/vuz/out/laps.pdf");
    EXPECT_EQ(path_from("/home/vuz", "../laps.pdf"), "/home/vuz/../laps.pdf");
    EXPECT_EQ(path_from("/home/vuz", "/tmp/laps.pdf"), "/tmp/laps.pdf");
    EXPECT_EQ(path_from("/home/vuz", ""), "");
    EXPECT_EQ(path_from("", "laps.pdf"), "laps.pdf");
}

// When not installed, the folder stays relative whatever the environment says. When installed, a
// usable xdg wins over home, and with neither the result is empty.
TEST(InstallPaths, ThumbnailCacheFolder) {
    struct Case {
        bool installed;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {false, "/x/cache", "/home/p", ".cache/thumbs"},
        {true, "/x/cache", "/home/p", "/x/cache/Dustlap/thumbs"},
        {true, "/x/cache/", "/home/p", "/x/cache/Dustlap/thumbs"},
        {true, nullptr, "/home/p", "/home/p/.cache/Dustlap/thumbs"},
        {true, "", "/home/p", "/home/p/.cache/Dustlap/thumbs"},
        // a relative XDG_CACHE_HOME is not valid and is ignored
        {true, "cache", "/home/p", "/home/p/.cache/Dustlap/thumbs"},
        {true, nullptr, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thumbnail_cache_dir_for(c.installed, c.xdg, c.home), c.expected)
            << c.installed << " " << (c.xdg ? c.xdg : "(unset)") << " " << c.home;
}

TEST(InstallPaths, InputConfFromThePlayersFolderFirstWhenInstalled) {
    const std::string user = folder("user") + "/";
    const std::string user_dir_conf = folder("user_dir_conf") + "/";
    // A folder of that name must not be taken for the file.
    fs::create_directories(user_dir_conf + "input.conf");
    const std::string user_none = folder("user_none") + "/";
    test_env::write_text(user + "input.conf", "[red]\ndevice = js0\n");

    EXPECT_EQ(input_conf_path_for(true, user), user + "input.conf");
    EXPECT_EQ(input_conf_path_for(true, user_none), "input.conf");
    EXPECT_EQ(input_conf_path_for(true, user_dir_conf), "input.conf");
    EXPECT_EQ(input_conf_path_for(true, ""), "input.conf");
    // from a game folder the working folder's file is the only one, as before
    EXPECT_EQ(input_conf_path_for(false, user), "input.conf");
}

// A build's executable started outside a game folder has no install beside
// it: it stays where it was started and keeps its folders relative.
TEST(InstallPaths, BuildCopyOutsideAGameFolderStaysPut) {
    const std::string work = folder("elsewhere");
    ASSERT_EQ(chdir(work.c_str()), 0);
    // Handed to the call below, and has to come back still relative when the working folder does
    // not change.
    std::string report = "Zir_highscores.pdf";
    EXPECT_FALSE(enter_installed_data_dir(report));
    EXPECT_EQ(report, "Zir_highscores.pdf");
    EXPECT_EQ(fs::current_path().string(), work);
    EXPECT_FALSE(running_installed());
    EXPECT_EQ(thumbnail_cache_dir(), ".cache/thumbs");
    EXPECT_EQ(input_conf_path(data_dir()), "input.conf");
    // The working folder is shared by the whole process, so tests that run after this one would
    // otherwise start in elsewhere.
    ASSERT_EQ(chdir(test_env::work_dir().c_str()), 0);
}

}  // namespace
