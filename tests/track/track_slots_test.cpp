/*
 * Checks how scan_track_slots maps the files in the tracks folder to slots numbered by the digit
 * that starts their name, with an empty string for a free slot. The tests build real files,
 * folders and links under the current directory, since the scan takes no path. SetUp clears both
 * folders first, so leftovers cannot fill a slot.
 */
#include "track/track_slots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// ctest gives each test a fresh folder, but a whole-binary run shares one.
class ScanTrackSlots : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code ec;
        fs::remove_all("tracks", ec);
        fs::remove_all("elsewhere", ec);
    }
};

TEST_F(ScanTrackSlots, MissingFolderGivesFreeSlots) {
    TrackCatalog c = scan_track_slots();
    for (const std::string& p : c.paths) EXPECT_EQ(p, "");
    test_env::write_text("tracks", "not a folder");
    c = scan_track_slots();
    for (const std::string& p : c.paths) EXPECT_EQ(p, "");
}

TEST_F(ScanTrackSlots, NamesThatFillAndNamesThatAreIgnored) {
    // Only a single digit, an underscore and a final, lower-case .trk fill a slot; slot 0 stays
    // free even for 0_x.trk, and 10_x.trk must not land in slot 1.
    for (const char* name : {"1_.trk", "0_x.trk", "10_x.trk", "1x.trk", "x_1.trk", "5_x.TRK", "6_x.trk.bak",
                             "7_.trk.trk", "9_a.b.trk", "4_x.trkk", "8_"})
        ASSERT_TRUE(test_env::write_text(std::string("tracks/") + name, "1 1\n*"));
    // A folder and a usable link compete for slot 2, and the link must win whichever is listed
    // first.
    fs::create_directory("tracks/2_old.trk");
    ASSERT_TRUE(test_env::write_text("elsewhere/real.trk", "x"));
    fs::create_symlink("../elsewhere/real.trk", "tracks/2_new.trk");
    fs::create_symlink("../elsewhere/missing.trk", "tracks/3_dangling.trk");
    fs::create_directory_symlink("../elsewhere", "tracks/4_dir.trk");

    TrackCatalog c = scan_track_slots();
    EXPECT_EQ(c[0], "");
    EXPECT_EQ(c[1], "tracks/1_.trk");
    EXPECT_EQ(c[2], "tracks/2_new.trk");
    EXPECT_EQ(c[3], "");
    EXPECT_EQ(c[4], "");
    EXPECT_EQ(c[5], "");
    EXPECT_EQ(c[6], "");
    EXPECT_EQ(c[7], "tracks/7_.trk.trk");
    EXPECT_EQ(c[8], "");
    EXPECT_EQ(c[9], "tracks/9_a.b.trk");
}

TEST_F(ScanTrackSlots, FirstFileListedKeepsTheSlot) {
    ASSERT_TRUE(test_env::write_text("tracks/3_a.trk", ""));
    ASSERT_TRUE(test_env::write_text("tracks/3_b.trk", ""));
    // Listing order is unspecified, so the expected name is read from the folder instead of
    // assuming 3_a.trk.
    std::string first;
    for (const auto& e : fs::directory_iterator("tracks")) {
        first = e.path().string();
        break;
    }
    EXPECT_EQ(scan_track_slots()[3], first);
}

TEST_F(ScanTrackSlots, UnreadableFolderGivesFreeSlots) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ASSERT_TRUE(test_env::write_text("tracks/1_a.trk", ""));
    chmod("tracks", 0);
    TrackCatalog c = scan_track_slots();
    // Access is restored before the check so that a later SetUp can delete the folder.
    chmod("tracks", 0755);
    EXPECT_EQ(c[1], "");
}

}  // namespace
