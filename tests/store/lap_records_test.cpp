#include "store/lap_records.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "base/atomic_file.h"
#include "store/data_path.h"
#include "store/lap_record_save.h"
#include "store/trace_files.h"
#include "store_test_util.h"
#include "test_env.h"

namespace {

class LapRecordsTest : public store_test::DataDirTest {};

std::string store_text() {
    return test_env::read_text(lap_records_path());
}

TEST_F(LapRecordsTest, WritesTheDocumentedLayoutAndReadsItBack) {
    LapRecords records;
    records["Rasmo"][4] = {61.0, ""};
    records["Rasmo"][1] = {12.345, "Rasmo.oval.trace"};
    records["Tovan"][1] = {13.0, "Tovan.oval.trace"};
    ASSERT_TRUE(save(records));
    EXPECT_EQ(store_text(),
              "[Rasmo]\n1: 12.345 Rasmo.oval.trace\n4: 61.000\n\n"
              "[Tovan]\n1: 13.000 Tovan.oval.trace\n");
    LapRecords back;
    ASSERT_TRUE(load(back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_DOUBLE_EQ(back["Rasmo"][1].seconds, 12.345);
    EXPECT_EQ(back["Rasmo"][1].trace, "Rasmo.oval.trace");
    EXPECT_EQ(back["Rasmo"][4].trace, "");
    EXPECT_EQ(back["Tovan"][1].trace, "Tovan.oval.trace");
}

// An own track's records sit beside the slots' under its name, after them,
// and never meet a slot's: not even an own track named like a slot number.
TEST_F(LapRecordsTest, OwnTracksKeepRecordsOfTheirOwn) {
    EXPECT_EQ(record_lap("Rasmo", 1, "Rasmo.oval.trace", 30.0), 2);
    EXPECT_EQ(record_lap("Rasmo", TrackKey::own_track("1"), "Rasmo.1.own.trace", 40.0), 2);
    EXPECT_EQ(record_lap("Rasmo", TrackKey::own_track("dusty_bowl"), "", 50.0), 2);
    EXPECT_EQ(record_lap("Tovan", TrackKey::own_track("dusty_bowl"), "", 49.0), 2);
    EXPECT_EQ(record_lap("Rasmo", TrackKey::own_track("1"), "", 41.0), 0);
    EXPECT_EQ(store_text(),
              "[Rasmo]\n1: 30.000 Rasmo.oval.trace\nown 1: 40.000 Rasmo.1.own.trace\nown dusty_bowl: 50.000\n\n"
              "[Tovan]\nown dusty_bowl: 49.000\n");
    EXPECT_EQ(best_trace_name("Rasmo", TrackKey::own_track("1")), "Rasmo.1.own.trace");
    EXPECT_EQ(best_trace_name("Rasmo", 1), "Rasmo.oval.trace");
    const TrackRecords tr = track_records();
    ASSERT_EQ(tr.by_track.size(), 3u);
    EXPECT_EQ(tr.by_track.at(TrackKey::own_track("dusty_bowl")).holder, "Tovan");
    EXPECT_DOUBLE_EQ(tr.by_track.at(1).seconds, 30.0);

    // Lines an own track's entry is not: a name too long, a bad byte, no time.
    test_env::write_text(lap_records_path(),
                         "[Al]\nown a23456789012345678901234567890123456789012: 5\nown a b: 6\nown c:\n"
                         "  own ok-name_2: 7.5 t.trace\n");
    LapRecords back;
    ASSERT_TRUE(load(back));
    ASSERT_EQ(back["Al"].size(), 1u);
    EXPECT_DOUBLE_EQ(back["Al"][TrackKey::own_track("ok-name_2")].seconds, 7.5);
    EXPECT_EQ(back["Al"][TrackKey::own_track("ok-name_2")].trace, "t.trace");
}

TEST_F(LapRecordsTest, LivesInThePerUserFolder) {
    EXPECT_EQ(data_dir(), std::string(std::getenv("XDG_DATA_HOME")) + "/Dustlap/");
    EXPECT_EQ(lap_records_path(), data_dir() + "best_lap_times.txt");
    EXPECT_EQ(&data_dir(), &data_dir());  // asked once, kept
}

TEST_F(LapRecordsTest, MissingFileReadsEmpty) {
    LapRecords records;
    records["x"][1] = {1, ""};
    EXPECT_FALSE(load(records));
    EXPECT_TRUE(records.empty());
    TrackRecords tr = track_records();
    EXPECT_FALSE(tr.file_read);
    EXPECT_TRUE(tr.by_track.empty());
}

TEST_F(LapRecordsTest, RecordLapAnswersNoneBestOrRecord) {
    EXPECT_EQ(record_lap("Rasmo", 3, "Rasmo.forest.trace", 30.5), 2);  // first lap ever: track record
    std::string after_first = store_text();
    EXPECT_EQ(after_first, "[Rasmo]\n3: 30.500 Rasmo.forest.trace\n");

    // Equal or slower than the stored time: 0 and the file is left as it was.
    EXPECT_EQ(record_lap("Rasmo", 3, "other.trace", 30.5), 0);
    EXPECT_EQ(record_lap("Rasmo", 3, "other.trace", 31.0), 0);
    EXPECT_EQ(store_text(), after_first);

    EXPECT_EQ(record_lap("Tovan", 3, "Tovan.forest.trace", 30.5), 1);  // ties the record: personal best only
    EXPECT_EQ(record_lap("Tovan", 3, "Tovan.forest.trace", 30.4), 2);
    EXPECT_EQ(record_lap("Rasmo", 3, "Rasmo.forest.trace", 30.45), 1);  // own best, still behind Tovan
    EXPECT_EQ(record_lap("Abel", 3, "", 40.0), 1);

    LapRecords records;
    ASSERT_TRUE(load(records));
    EXPECT_DOUBLE_EQ(records["Rasmo"][3].seconds, 30.45);
    EXPECT_DOUBLE_EQ(records["Tovan"][3].seconds, 30.4);
    EXPECT_EQ(records["Abel"][3].trace, "");
}

// A name with ']' or over 127 bytes reads back shortened; its own stored
// lap must still be found under that name, or a slower lap would be taken
// for a personal best and replace the better time on the next read.
TEST_F(LapRecordsTest, NamesThatReadBackShortenedKeepTheirRecord) {
    struct Case {
        std::string name, stored_as;
    } cases[] = {
        {"A]b", "A"},
        {std::string(200, 'n'), std::string(127, 'n')},
        {"Sam Hill", "Sam Hill"},
    };
    for (const Case& c : cases) {
        store_test::clear_data_dir();
        ASSERT_EQ(record_lap(c.name, 2, "own.trace", 30.0), 2) << c.stored_as;
        std::string before = store_text();
        EXPECT_EQ(before, "[" + c.stored_as + "]\n2: 30.000 own.trace\n") << c.stored_as;
        EXPECT_EQ(record_lap(c.name, 2, "slower.trace", 35.0), 0) << c.stored_as;
        EXPECT_EQ(store_text(), before) << c.stored_as;
        EXPECT_EQ(best_trace_name(c.name, 2), "own.trace") << c.stored_as;
        EXPECT_EQ(record_lap(c.name, 2, "faster.trace", 29.0), 2) << c.stored_as;
        EXPECT_EQ(store_text(), "[" + c.stored_as + "]\n2: 29.000 faster.trace\n") << c.stored_as;
    }
    // Nothing is left of "]x": its header would not read back, and its lines
    // would land in the section before it.
    store_test::clear_data_dir();
    ASSERT_EQ(record_lap("Al", 2, "al.trace", 40.0), 2);
    std::string before = store_text();
    EXPECT_EQ(record_lap("]x", 2, "x.trace", 5.0), 0);
    EXPECT_EQ(store_text(), before);
    EXPECT_EQ(best_trace_name("]x", 2), "");
}

// A record lap and its ghost: the ghost goes to the file the entry names; a
// lap with no samples of its own names no ghost (an old file under that name
// holds another lap); a lap that is no record writes nothing.
TEST_F(LapRecordsTest, ARecordNamesItsGhostOnlyWhenTheGhostIsWritten) {
    std::vector<CarState> lap(40);
    for (size_t i = 0; i < lap.size(); ++i) lap[i].x = double(i);
    SavedLap saved = record_lap_with_ghost("Vuz", 2, "Vuz.a.trace", 30.0, lap, 10);
    EXPECT_EQ(saved.result, 2);
    EXPECT_TRUE(saved.ghost_saved && saved.store_saved && !saved.ghost_failed);
    EXPECT_EQ(store_text(), "[Vuz]\n2: 30.000 Vuz.a.trace\n");
    std::vector<CarState> back;
    ASSERT_TRUE(read_trace(data_path("Vuz.a.trace"), back));
    EXPECT_EQ(back.size(), lap.size());

    saved = record_lap_with_ghost("Vuz", 2, "Vuz.a.trace", 31.0, std::vector<CarState>(3), 10);
    EXPECT_EQ(saved.result, 0);
    EXPECT_FALSE(saved.ghost_saved || saved.store_saved);
    EXPECT_EQ(store_text(), "[Vuz]\n2: 30.000 Vuz.a.trace\n");
    ASSERT_TRUE(read_trace(data_path("Vuz.a.trace"), back));
    EXPECT_EQ(back.size(), lap.size());

    saved = record_lap_with_ghost("Vuz", 2, "Vuz.a.trace", 29.0, {}, 10);
    EXPECT_EQ(saved.result, 2);
    EXPECT_TRUE(saved.store_saved && !saved.ghost_saved);
    EXPECT_EQ(store_text(), "[Vuz]\n2: 29.000\n");
    EXPECT_EQ(best_trace_name("Vuz", 2), "");
    for (const auto& e : std::filesystem::directory_iterator(data_dir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(LapRecordsTest, NoSlotOrNoNameIsNeverStored) {
    EXPECT_EQ(record_lap("Rasmo", 0, "x.trace", 10.0), 0);
    EXPECT_EQ(record_lap("Rasmo", -2, "x.trace", 10.0), 0);
    EXPECT_EQ(record_lap("", 1, "x.trace", 10.0), 0);
    EXPECT_FALSE(std::filesystem::exists(lap_records_path()));
}

TEST_F(LapRecordsTest, WholeMillisecondsSurviveTheThreeDecimals) {
    for (uint32_t ms : {1u, 999u, 1000u, 12345u, 59999u, 4294967u}) {
        store_test::clear_data_dir();
        double s = ms / 1000.0;
        ASSERT_EQ(record_lap("P", 1, "", s), 2);
        LapRecords records;
        ASSERT_TRUE(load(records));
        EXPECT_EQ(records["P"][1].seconds, s) << ms;
        EXPECT_EQ(record_lap("P", 1, "", s), 0) << ms;  // read back exactly equal, so not better
    }
}

// A hand-edited time of any precision is read as written and written back
// with three decimals, as every time is, when the store is rewritten for
// another player's lap; a time beyond a billion seconds (no lap, and too long
// for a line of the store in three decimals) is skipped like a damaged line.
TEST_F(LapRecordsTest, HandEditedTimesAreWrittenBackWithThreeDecimals) {
    const struct {
        const char* text;
        const char* written;  // null: not read
    } cases[] = {
        {"61.2345", "61.234"},       {"1.23456", "1.235"},
        {"0.0005", "0.001"},         {"5e-324", "0.000"},
        {"0x1.8p3", "12.000"},       {"123456789.123456789", "123456789.123"},
        {"12.345", "12.345"},        {"-0.000", "-0.000"},
        {"1e9", "1000000000.000"},   {"-1e9", "-1000000000.000"},
        {"1000000000.001", nullptr}, {"1e61", nullptr},
        {"-1e300", nullptr},         {"1.7976931348623157e308", nullptr},
    };
    for (const auto& c : cases) {
        store_test::clear_data_dir();
        ASSERT_TRUE(test_env::write_text(lap_records_path(), std::string("[Hand]\n1: ") + c.text + " h.trace\n"));
        LapRecords before;
        ASSERT_TRUE(load(before));
        if (!c.written) {
            EXPECT_TRUE(before["Hand"].empty()) << c.text;
            continue;
        }
        EXPECT_EQ(before["Hand"][1].seconds, std::strtod(c.text, nullptr)) << c.text;
        ASSERT_NE(record_lap("Other", 1, "", 99.0), 0);
        EXPECT_EQ(store_text(), std::string("[Hand]\n1: ") + c.written + " h.trace\n\n[Other]\n1: 99.000\n") << c.text;
        // and from then on the store reads and writes back unchanged
        const std::string once = store_text();
        ASSERT_NE(record_lap("Other", 1, "", 98.0), 0);
        EXPECT_EQ(store_text(), std::string("[Hand]\n1: ") + c.written + " h.trace\n\n[Other]\n1: 98.000\n")
            << c.text << " after " << once;
    }
}

TEST_F(LapRecordsTest, ReadsHandEditedFilesTolerantly) {
    std::string long_name(200, 'n');
    std::string long_trace(170, 't');
    std::string text =
        "1: 5.000 before.trace\n"  // before any header: ignored
        "  [Sam Hill]\n"
        "1: 20.5 a.trace\n"
        "garbage\n"
        "2:3.25\n"
        "1: 19.25 b.trace\n"  // same slot again: replaces
        "x: 1.0\n"
        "3: nan\n"
        "4: inf c.trace\n"
        "\n"
        "[Br]acket]\n"
        "7: 1.000\n"
        "[" +
        long_name +
        "]\n"
        "8: 2.000 " +
        long_trace +
        "\n"
        "[Sam Hill]\n"
        "5: 9.000 two words\n";
    ASSERT_TRUE(test_env::write_text(lap_records_path(), text));
    LapRecords r;
    ASSERT_TRUE(load(r));
    ASSERT_EQ(r.count("Sam Hill"), 1u);
    const auto& sam = r["Sam Hill"];
    ASSERT_EQ(sam.size(), 3u);
    EXPECT_DOUBLE_EQ(sam.at(1).seconds, 19.25);
    EXPECT_EQ(sam.at(1).trace, "b.trace");
    EXPECT_DOUBLE_EQ(sam.at(2).seconds, 3.25);
    EXPECT_EQ(sam.at(5).trace, "two");
    EXPECT_EQ(r.count("Br"), 1u);
    EXPECT_DOUBLE_EQ(r["Br"][7].seconds, 1.0);
    std::string cut(127, 'n');
    ASSERT_EQ(r.count(cut), 1u);
    EXPECT_EQ(r[cut][8].trace, std::string(159, 't'));
    EXPECT_EQ(r.size(), 3u);
}

TEST_F(LapRecordsTest, LinesLongerThanAPieceAreSplit) {
    // 300 bytes of name on one line: the first 255-byte piece is a header cut
    // to 127; the tail of the line reads as its own line, here a valid entry.
    std::string line = "[" + std::string(254, 'a') + "1: 7.5\n";
    ASSERT_TRUE(test_env::write_text(lap_records_path(), line));
    LapRecords r;
    ASSERT_TRUE(load(r));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[std::string(127, 'a')][1].seconds, 7.5);
}

TEST_F(LapRecordsTest, TrackRecordsTakeTheFastestAndBreakTiesByName) {
    ASSERT_TRUE(test_env::write_text(lap_records_path(),
                                     "[Bea]\n1: 10.000\n2: 20.000\n\n[Al]\n1: 10.000\n2: 21.000\n\n[Cy]\n2: 19.999\n"));
    TrackRecords tr = track_records();
    EXPECT_TRUE(tr.file_read);
    ASSERT_EQ(tr.by_track.size(), 2u);
    EXPECT_EQ(tr.by_track[1].holder, "Al");
    EXPECT_EQ(tr.by_track[2].holder, "Cy");
    EXPECT_DOUBLE_EQ(tr.by_track[2].seconds, 19.999);
}

TEST_F(LapRecordsTest, OnlyBareTraceNamesLeaveTheStore) {
    struct Case {
        const char* stored;
        bool used;
    } cases[] = {{"Rasmo.oval.trace", true}, {"..", false},          {".", false}, {"../../etc/passwd", false},
                 {"/etc/passwd", false},     {"sub/x.trace", false}, {"...", true}};
    for (const Case& c : cases) {
        store_test::clear_data_dir();
        ASSERT_TRUE(test_env::write_text(lap_records_path(), std::string("[P]\n1: 3.000 ") + c.stored + "\n"));
        EXPECT_EQ(best_trace_name("P", 1), c.used ? c.stored : "") << c.stored;
        EXPECT_EQ(stored_trace_path(c.stored).empty(), !c.used) << c.stored;
    }
    EXPECT_EQ(best_trace_name("P", 2), "");
    EXPECT_EQ(best_trace_name("Q", 1), "");
    EXPECT_FALSE(is_bare_file_name(""));
    EXPECT_EQ(stored_trace_path("a.trace"), data_path("a.trace"));
}

std::vector<std::string> folder_entries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(data_dir())) names.push_back(e.path().filename());
    return names;
}

// A disk that fills up mid-save: the file-size limit makes the write fail
// part-way, like ENOSPC would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST_F(LapRecordsTest, AFailedSaveKeepsThePreviousFile) {
    ASSERT_EQ(record_lap("Rasmo", 1, "Rasmo.oval.trace", 50.0), 2);
    std::string before = store_text();
    LapRecords big;
    for (int i = 0; i < 50; ++i) big["player" + std::to_string(i)][1] = {40.0 + i, "t.trace"};
    testing::internal::CaptureStderr();
    bool saved;
    int answer;
    {
        // Small enough for the old file, too small for either new one.
        FileSizeLimit limit(200);
        saved = save(big);
        answer = record_lap("Tovan", 1, std::string(150, 'T') + ".trace", 1.0);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_EQ(answer, 2);  // the answer does not depend on the write
    EXPECT_EQ(err, "could not write best_lap_times.txt\ncould not write best_lap_times.txt\n");
    EXPECT_EQ(store_text(), before);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"best_lap_times.txt"});  // no temporary left
}

TEST_F(LapRecordsTest, AtomicReplaceFailsIntoAMissingFolder) {
    std::string path = data_path("no/such/folder/file.txt");
    EXPECT_FALSE(replace_file_atomic(path, "abc", 3));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_lap_records(path, LapRecords{}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not write best_lap_times.txt\n");
    std::string ok = data_path("f.txt");
    ASSERT_TRUE(test_env::write_text(ok, "old"));
    ASSERT_TRUE(replace_file_atomic(ok, "new!", 4));
    EXPECT_EQ(test_env::read_text(ok), "new!");
}

}  // namespace

namespace {

TEST_F(LapRecordsTest, AStoreThatCannotBeReadIsNeverOverwritten) {
    // A folder in the file's place opens but fails to read, like a bad disk.
    std::filesystem::create_directory(lap_records_path());
    std::filesystem::create_directory(lap_records_path() + "/keep");
    testing::internal::CaptureStderr();
    EXPECT_EQ(record_lap("Rasmo", 1, "", 10.0), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not write best_lap_times.txt\n");
    EXPECT_TRUE(std::filesystem::is_directory(lap_records_path() + "/keep"));
    LapRecords r;
    EXPECT_FALSE(load(r));
    EXPECT_FALSE(track_records().file_read);
}

// A pipe in the store's place would block the open until someone writes to
// it: it reads as unreadable, is not waited for and is not replaced.
TEST_F(LapRecordsTest, APipeInPlaceOfTheStoreIsNotWaitedFor) {
    ASSERT_EQ(mkfifo(lap_records_path().c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(record_lap("Rasmo", 1, "", 10.0), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not write best_lap_times.txt\n");
    LapRecords r;
    EXPECT_FALSE(load(r));
    EXPECT_EQ(best_trace_name("Rasmo", 1), "");
    EXPECT_FALSE(track_records().file_read);
    EXPECT_TRUE(std::filesystem::is_fifo(lap_records_path()));
}

}  // namespace
