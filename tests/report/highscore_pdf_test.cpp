/*
 * Checks the high-score report from three sides: the slot and title rules called directly, the PDF
 * bytes built from fixed entries, and whole reports written from tracks, ghost traces and a lap
 * store. Helpers lay that input out under the working directory, run the writer with its console
 * output captured, and take the finished PDF apart again. Finished files are read as raw bytes and
 * also through the command-line tools qpdf, pdfinfo, pdftotext and pdftoppm, so those must be
 * installed. The tests that use files share one working directory and therefore clear it before
 * they begin.
 */
#include "report/highscore_pdf.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "png_fixture.h"
#include "report_test_util.h"
#include "store/trace_files.h"

namespace {

using namespace report_test;
using ::testing::HasSubstr;

struct Outcome {
    bool ok = false;
    std::string out, err;
};

// Runs the writer inside the test process. Both captures are ended before returning, so a test can
// call this repeatedly; a capture left open would make the next one fail.
Outcome report(const std::string& name, const std::string& path) {
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.ok = write_highscore_pdf(name, path);
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// tracks/<digit>_<name>.trk holding the ring, with its picture when width > 0.
void add_ring_track(char digit, const std::string& name, int picture_w = 0, int picture_h = 0) {
    // The digit before the first underscore is the slot that ties this file to the "N:" lines of
    // the store. The ASSERTs here leave only this helper, so a caller carries on after a failed
    // write, with the failure recorded.
    std::string base = std::string("tracks/") + digit + "_" + name;
    ASSERT_TRUE(test_env::write_text(base + ".trk", ring_track_text()));
    if (picture_w > 0) {
        ASSERT_TRUE(write_ring_picture(base + ".png", picture_w, picture_h));
    }
}

void add_ghost(const std::string& file, const std::vector<CarState>& lap) {
    ASSERT_TRUE(write_raw_trace(data_path(file), 10, static_cast<uint32_t>(lap.size()), lap));
}

// The local date in the form the report prints, such as 2024-01-02.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

// The same number as first and last page limits the output to one page, and the final "-" sends it
// to standard output. The exit status is dropped, so a failed run shows up as missing text in the
// caller's checks.
std::string page_text(const std::string& pdf, int page) {
    return run_command("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + pdf + " -")
        .output;
}

// Every cross-reference entry must point at its own "N 0 obj" line.
void expect_xref_matches_objects(const std::string& file) {
    // Searched from the end because the last startxref is the one that counts, whatever bytes the
    // picture streams hold. The keyword and its newline are 10 characters, hence the + 10 below.
    size_t sx = file.rfind("startxref\n");
    ASSERT_NE(sx, std::string::npos);
    long xref = std::stol(file.substr(sx + 10));
    ASSERT_GT(xref, 0);
    // Keeps the offset inside the file, since compare() throws for a position past the end.
    ASSERT_LT(static_cast<size_t>(xref), file.size());
    ASSERT_EQ(file.compare(xref, 7, "xref\n0 "), 0);
    // Skipping the 5 characters of "xref\n" lands on the "0 N" line, so the newline found is the
    // one after the count and not the one after the keyword.
    size_t line_end = file.find('\n', xref + 5);
    int size = std::stoi(file.substr(xref + 7, line_end - xref - 7));
    ASSERT_GE(size, 6);
    // Entries are exactly 20 bytes: 10 digits of offset, a space, 5 digits of generation, a space,
    // the type letter, a space and a newline. Entry n can therefore be found at entries + 20 * n
    // without searching.
    size_t entries = line_end + 1;
    EXPECT_EQ(file.substr(entries, 20), "0000000000 65535 f \n");
    for (int n = 1; n < size; ++n) {
        std::string entry = file.substr(entries + 20 * n, 20);
        // The shape is checked before the offset is converted, so a malformed entry fails with its
        // text shown instead of making stol throw.
        ASSERT_TRUE(std::regex_match(entry, std::regex("[0-9]{10} 00000 n \n"))) << entry;
        long offset = std::stol(entry.substr(0, 10));
        std::string head = std::to_string(n) + " 0 obj\n";
        EXPECT_EQ(file.compare(offset, head.size(), head), 0) << "object " << n;
    }
    // Compared through to the end of the file, so the trailer's count and offset must agree with
    // the table and nothing may follow %%EOF.
    std::string trailer = file.substr(entries + 20 * size);
    EXPECT_EQ(trailer, "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" +
                           std::to_string(xref) + "\n%%EOF\n");
}

class HighscorePdf : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reports land in the working directory itself, so PDFs and temporary files from earlier
        // tests are removed as well. Without this, checks that no output or no .tmp file exists
        // could trip over leftovers. remove_all is needed because one test leaves a folder named
        // folder.pdf with a file in it.
        clear_world();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(".", ec))
            if (e.path().extension() == ".pdf" || e.path().string().find(".tmp") != std::string::npos)
                fs::remove_all(e.path(), ec);
    }
};

TEST_F(HighscorePdf, FatalConditionsWriteNothing) {
    // A usable track is present, so each refusal below comes from the store or the player name and
    // not from an empty track folder.
    add_ring_track('1', "ring", 40, 30);
    struct Case {
        const char* what;
        const char* store;  // nullptr: no store file
        const char* name;
        std::string message;
    } cases[] = {
        {"no store", nullptr, "Zed", "highscore-pdf: cannot read " + lap_records_path() + "\n"},
        {"unknown player", "[Ann]\n1: 30.000\n", "Zed", "highscore-pdf: no recorded times for player \"Zed\"\n"},
        {"names are case-sensitive", "[zed]\n1: 30.000\n", "Zed",
         "highscore-pdf: no recorded times for player \"Zed\"\n"},
        {"player without tracks", "[Zed]\n\n[Ann]\n1: 30.000\n", "Zed",
         "highscore-pdf: no recorded times for player \"Zed\"\n"},
        {"only slots outside 1-9", "[Zed]\n0: 20.000\n12: 31.500 Zed.ring.trace\n", "Zed",
         "highscore-pdf: nothing to print for \"Zed\"\n"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Starts each case without a store; otherwise the previous case's text would still be
        // there when store is nullptr.
        fs::remove(lap_records_path(), ec);
        if (c.store) {
            ASSERT_TRUE(write_store(c.store));
        }
        Outcome o = report(c.name, "out.pdf");
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_EQ(o.err, c.message) << c.what;
        EXPECT_EQ(o.out, "") << c.what;
        EXPECT_FALSE(fs::exists("out.pdf")) << c.what;
    }
}

// The store names slots 0 to 6, 8 and 12. Slots 0 and 12 fall outside 1-9, which leaves seven
// tracks: six fill the first page and slot 8 goes on the second.
TEST_F(HighscorePdf, SevenTracksMakeTwoCheckedPages) {
    add_ring_track('1', "ring_road", 400, 300);
    // Twice the 520 x 390 at which it is expected in the PDF, so this picture exercises the
    // shrinking, while the 400 x 300 one above must keep its size.
    add_ring_track('2', "big_ring", 1040, 780);
    add_ring_track('3', "no_picture");
    add_ring_track('4', "4_four", 40, 30);
    add_ring_track('5', "five", 40, 30);
    add_ring_track('6', "six", 40, 30);
    // The player's space and brackets each become an underscore, so "Zed (fast)" gives
    // "Zed__fast_". The names must match those in the store text below.
    add_ghost("Zed__fast_.ring_road.trace", ring_lap());
    add_ghost("Zed__fast_.big_ring.trace", ring_lap());
    // Ghost references that cannot be used, one missing and one pointing out of the folder, must
    // neither drop the lap nor print an error. Slot 8 has no track file at all and is titled by
    // its number. Ann's time must not leak into Zed's report.
    ASSERT_TRUE(write_store(
        "[Ann]\n1: 10.000\n\n"
        "[Zed (fast)]\n0: 9.000\n1: 31.250 Zed__fast_.ring_road.trace\n2: 45.001 Zed__fast_.big_ring.trace\n"
        "3: 12.345\n4: 60.000\n5: 61.000 missing.trace\n6: 62.000 ../escape.trace\n8: 99.999\n12: 1.000\n"));

    // The date is taken on both sides of the call so that a run across midnight still matches one
    // of the two.
    std::string before = today();
    Outcome o = report("Zed (fast)", "report.pdf");
    std::string after = today();
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.out, "Wrote report.pdf (7 tracks) for \"Zed (fast)\"\n");
    EXPECT_EQ(o.err, "");

    CommandResult check = run_command("qpdf --check report.pdf");
    EXPECT_EQ(check.status, 0) << check.output;
    CommandResult info = run_command("pdfinfo report.pdf");
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Pages: +2\n"))) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex("Page size: +595 x 842 pts \\(A4\\)"))) << info.output;

    std::string page1 = page_text("report.pdf", 1), page2 = page_text("report.pdf", 2);
    for (const std::string& page : {page1, page2}) {
        EXPECT_THAT(page, HasSubstr("Zed (fast) \u2014 Dustlap High Scores"));
        EXPECT_TRUE(std::regex_search(page, std::regex("best lap times +(" + before + "|" + after + ")"))) << page;
    }
    // Slot 4's stem keeps its second "4_": only the slot prefix goes.
    for (const char* text : {"ring road", "31.250 s", "big ring", "45.001 s", "no picture", "12.345 s", "4 four",
                             "60.000 s", "five", "61.000 s", "six", "62.000 s", "(no preview)"})
        EXPECT_THAT(page1, HasSubstr(text));
    EXPECT_THAT(page2, HasSubstr("Track 8"));
    EXPECT_THAT(page2, HasSubstr("99.999 s"));
    EXPECT_THAT(page2, HasSubstr("(no preview)"));
    // The leading newline ties the match to the start of a time. Without it "1.000 s" would be
    // found inside the legitimate "61.000 s".
    for (const char* absent : {"\n9.000 s", "\n1.000 s", "\n10.000 s"}) {
        EXPECT_THAT(page1, Not(HasSubstr(absent)));
        EXPECT_THAT(page2, Not(HasSubstr(absent)));
    }

    std::string file = test_env::read_text("report.pdf");
    // Fifteen bytes: the version line, then a comment line with four bytes above 127, by which PDF
    // tools recognise the file as binary.
    EXPECT_EQ(file.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Brackets delimit strings in PDF and so are escaped inside one. The dash is the single byte
    // 0x97 of WinAnsiEncoding, which pdftotext turned back into U+2014 above.
    EXPECT_THAT(file, HasSubstr("(Zed \\(fast\\) \x97 Dustlap High Scores) Tj ET\n"));
    EXPECT_THAT(file, HasSubstr("/Width 400 /Height 300 /ColorSpace /DeviceRGB"));
    EXPECT_THAT(file, HasSubstr("/Width 520 /Height 390 /ColorSpace /DeviceRGB"));
    // Objects 1-4 fixed, the five pictures (slots 1, 2, 4, 5, 6), then stream and page of each page.
    EXPECT_THAT(file, HasSubstr("3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding"));
    EXPECT_THAT(file, HasSubstr("4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding"));
    EXPECT_THAT(file, HasSubstr("/Im5 5 0 R /Im6 6 0 R /Im7 7 0 R /Im8 8 0 R /Im9 9 0 R >>"));
    // With pictures at 5 to 9, the first page's stream is object 10 and its page 11; the second
    // page takes 12 and 13. Its only cell has no picture, so its XObject dictionary is empty.
    EXPECT_THAT(file, HasSubstr("2 0 obj\n<< /Type /Pages /Count 2 /Kids [ 11 0 R 13 0 R ] >>"));
    EXPECT_THAT(file, HasSubstr("/XObject << >> >> /Contents 12 0 R >>"));
    expect_xref_matches_objects(file);
}

// A picture that would take gigabytes to decode is refused from its header:
// one line names it, and its cell is drawn like one without a picture.
TEST_F(HighscorePdf, APictureTooLargeToHoldShowsNoPreview) {
    add_ring_track('1', "ring");
    // 30000 x 30000 is 900,000,000 pixels, over the total limit as well as the side limit. Only a
    // header is written, so the refusal has to come before any pixel data is read.
    ASSERT_TRUE(test_env::write_text("tracks/1_ring.png", png_fixture::header_only(30000, 30000)));
    add_ring_track('2', "small", 40, 30);
    ASSERT_TRUE(write_store("[Zed]\n1: 31.250\n2: 40.000\n"));
    Outcome o = report("Zed", "report.pdf");
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.err,
              "picture tracks/1_ring.png: 30000x30000 pixels is too large (at most 16384 a side and 134217728 in "
              "all), not loaded\n");
    std::string page = page_text("report.pdf", 1);
    EXPECT_THAT(page, HasSubstr("(no preview)"));
    EXPECT_THAT(page, HasSubstr("31.250 s"));
    // The refusal costs only its own cell: the small picture of slot 2 is still embedded.
    std::string file = test_env::read_text("report.pdf");
    EXPECT_THAT(file, HasSubstr("/Width 40 /Height 30 /ColorSpace"));
    EXPECT_THAT(file, Not(HasSubstr("/Width 30000")));
}

// Renders the finished page and maps every red pixel back through the layout to a track cell, so a
// ghost line that is shifted, flipped or wrongly scaled lands off the road.
TEST_F(HighscorePdf, GhostLineIsDrawnOnTheRoad) {
    // Cells are 20 x 13.3 pixels in this picture, so mixing up the two axes' scales shows.
    const int pic_w = 400, pic_h = 200;
    add_ring_track('3', "ring", pic_w, pic_h);
    // The ghost as the race writes it.
    const std::string ghost = ghost_file_name("Zed", 3, "tracks/3_ring.trk");
    ASSERT_TRUE(write_trace(data_path(ghost), ring_lap(), 10));
    ASSERT_EQ(record_lap("Zed", 3, ghost, 28.5), 2);
    Outcome o = report("Zed", "one.pdf");
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_EQ(o.out, "Wrote one.pdf (1 track) for \"Zed\"\n");
    EXPECT_EQ(run_command("qpdf --check one.pdf").status, 0);
    expect_xref_matches_objects(test_env::read_text("one.pdf"));

    // At 144 dots an inch a point is two pixels, and -singlefile makes the output name plain
    // page.png, without a page number.
    CommandResult render = run_command("pdftoppm -r 144 -f 1 -l 1 -png -singlefile one.pdf page");
    ASSERT_EQ(render.status, 0) << render.output;
    IMG_Init(IMG_INIT_PNG);
    SDL_Surface* loaded = IMG_Load("page.png");
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // On a little-endian machine this format puts the bytes in memory as red, green, blue, alpha,
    // which the p[0] to p[2] tests below rely on.
    SDL_Surface* page = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(page, nullptr);
    // Where the first cell of a page puts its picture, in points.
    const double scale = std::min(150.0 / pic_h, 229.5 / pic_w);
    // For 400 x 200 the width is the tighter limit: min(0.75, 0.57375) shows the picture at 229.5
    // x 114.75 points. Its left edge is then 40 + (245.5 - 229.5) / 2 = 48 and its top 738,
    // measured from the bottom of the page.
    const double shown_w = pic_w * scale, shown_h = pic_h * scale;
    const double left_pt = 40 + (245.5 - shown_w) / 2, top_pt = 762 - 24;
    const double pt_per_px = 72.0 / 144.0;
    int red = 0, off_road = 0, grass_seen = 0;
    for (int y = 0; y < page->h; ++y) {
        for (int x = 0; x < page->w; ++x) {
            const uint8_t* p = static_cast<const uint8_t*>(page->pixels) + y * page->pitch + x * 4;
            // The 0.5 samples the middle of the rendered pixel. PDF heights run upwards and image
            // rows downwards, so the picture's top is 842 - 738 = 104 points below the page's top
            // edge.
            double u = ((x + 0.5) * pt_per_px - left_pt) / shown_w * pic_w;  // picture pixels
            double v = ((y + 0.5) * pt_per_px - (842 - top_pt)) / shown_h * pic_h;
            // Leaves out a rim one picture pixel wide, so that only positions well within the
            // picture count as inside.
            bool inside = u >= 1 && u < pic_w - 1 && v >= 1 && v < pic_h - 1;
            if (inside && p[1] > 120 && p[0] < 80) ++grass_seen;
            if (!(p[0] > 150 && p[1] < 100 && p[2] < 100)) continue;
            ++red;
            int col = static_cast<int>(u * RING_W / pic_w), row = static_cast<int>(v * RING_H / pic_h);
            // The inside test comes first so that ring_is_road is asked only about cells of the
            // track. Red anywhere else on the page counts as off the road too.
            if (!inside || !ring_is_road(col, row)) ++off_road;
        }
    }
    SDL_FreeSurface(page);
    // Guards against a pass on an empty page: with no picture or no line drawn, off_road would be
    // 0 as well.
    EXPECT_GT(grass_seen, 10000);  // the picture itself is there
    EXPECT_GT(red, 2000);          // some 700 picture pixels of line, 3-4 wide, shown a little larger
    EXPECT_EQ(off_road, 0);
}

// The laps go in through record_lap, and the report is then asked for by the original spelling. It
// has to find the player although 130 characters are too long to be stored whole and "]" also
// closes a section heading in the store.
TEST_F(HighscorePdf, PlayersStoredUnderAShortenedNameAreFound) {
    add_ring_track('1', "ring", 40, 30);
    const std::string long_name(130, 'n');
    ASSERT_EQ(record_lap(long_name, 1, "", 31.5), 2);
    ASSERT_EQ(record_lap("Zi]r", 1, "", 32.0), 1);
    for (const std::string& name : {long_name, std::string("Zi]r")}) {
        Outcome o = report(name, "out.pdf");
        EXPECT_TRUE(o.ok) << name << ": " << o.err;
    }
}

TEST_F(HighscorePdf, ReportReplacesItsOutputAtomically) {
    add_ring_track('1', "ring", 40, 30);
    ASSERT_TRUE(write_store("[Zed]\n1: 30.000\n"));

    ASSERT_TRUE(test_env::write_text("old.pdf", "old contents"));
    Outcome o = report("Zed", "old.pdf");
    ASSERT_TRUE(o.ok) << o.err;
    EXPECT_EQ(test_env::read_text("old.pdf").substr(0, 8), "%PDF-1.4");

    // Two targets that cannot be written: a folder that is not empty, whose contents must survive,
    // and a path whose parent folders do not exist.
    fs::create_directory("folder.pdf");
    ASSERT_TRUE(test_env::write_text("folder.pdf/keep", "x"));
    for (const std::string& path : {std::string("folder.pdf"), std::string("no/such/dir/out.pdf")}) {
        o = report("Zed", path);
        EXPECT_FALSE(o.ok) << path;
        EXPECT_EQ(o.err, "highscore-pdf: cannot write " + path + "\n");
        EXPECT_EQ(o.out, "");
    }
    EXPECT_TRUE(fs::is_directory("folder.pdf"));
    EXPECT_EQ(test_env::read_text("folder.pdf/keep"), "x");
    // Covers the success and both failures above: none of them may leave a temporary file behind.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// The object bodies of a serialized file, in order.
std::vector<std::string> object_bodies(const std::string& file) {
    // Walks the objects in number order from byte 15, just after the header, and stops at the
    // first text that is not the next "N 0 obj" line, normally the xref table. Bodies end at the
    // first "\nendobj\n", 8 characters long, so stream data in the test must not contain that
    // text.
    std::vector<std::string> bodies;
    size_t pos = 15;
    for (int n = 1;; ++n) {
        std::string head = std::to_string(n) + " 0 obj\n";
        if (file.compare(pos, head.size(), head) != 0) break;
        size_t end = file.find("\nendobj\n", pos + head.size());
        if (end == std::string::npos) break;
        bodies.push_back(file.substr(pos + head.size(), end - pos - head.size()));
        pos = end + 8;
    }
    return bodies;
}

TEST(ReportLayout, PageContentIsWrittenByteForByte) {
    std::vector<ReportEntry> entries(2);
    entries[0].title = "Oval";
    entries[0].best_seconds = 31.25;
    entries[0].jpeg = {'J', 'P', 'E', 'G', 'D', 'A', 'T', 'A'};
    entries[0].width = 400;
    entries[0].height = 300;
    entries[1].title = "Track 2";
    entries[1].best_seconds = 5;
    std::string file = build_report_pdf("A(b)", entries, "2024-01-02");
    // Building the file writes the object numbers back into the entries. 5 is the first number
    // after the four fixed objects, and 0 marks an entry without a picture.
    EXPECT_EQ(entries[0].image_object, 5);
    EXPECT_EQ(entries[1].image_object, 0);

    // Text is centred using a flat width per character, 0.5 of the font size for F1 and 0.56 for
    // F2. "Track 2" is 7 * 0.56 * 13 = 50.96 points wide, so about the second cell's middle,
    // 309.50 + 122.75 = 432.25, it starts at 406.77. Escaping backslashes are not counted. With a
    // picture, the time sits 15 points below its lower edge, 588 - 15 = 573.
    const std::string content =
        "BT /F2 20.00 Tf 151.90 792.00 Td (A\\(b\\) \x97 Dustlap High Scores) Tj ET\n"
        "BT /F1 10.00 Tf 232.50 776.00 Td (best lap times  2024-01-02) Tj ET\n"
        "0.8 0.8 0.8 RG 0.7 w 40.00 566.00 245.50 202.00 re S\n"
        "BT /F2 13.00 Tf 148.19 748.00 Td (Oval) Tj ET\n"
        "q 200.00 0 0 150.00 62.75 588.00 cm /Im5 Do Q\n"
        "BT /F1 13.00 Tf 136.75 573.00 Td (31.250 s) Tj ET\n"
        "0.8 0.8 0.8 RG 0.7 w 309.50 566.00 245.50 202.00 re S\n"
        "BT /F2 13.00 Tf 406.77 748.00 Td (Track 2) Tj ET\n"
        "BT /F1 11.00 Tf 399.25 665.00 Td (\\(no preview\\)) Tj ET\n"
        "BT /F1 13.00 Tf 409.50 575.00 Td (5.000 s) Tj ET\n";
    // Index i holds object i + 1: the picture is 5, the page's stream 6 and the page 7. Each
    // Length counts the data alone, without the newline before endstream.
    const std::vector<std::string> want = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [ 7 0 R ] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Type /XObject /Subtype /Image /Width 400 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Filter /DCTDecode /Length 8 >>\nstream\nJPEGDATA\nendstream",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> "
        "/XObject << /Im5 5 0 R >> >> /Contents 6 0 R >>",
    };
    EXPECT_EQ(file.substr(0, 15), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<std::string> got = object_bodies(file);
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "object " << i + 1;
    expect_xref_matches_objects(file);
}

TEST(ReportSlots, FirstQualifyingTrackFileFillsEachSlot) {
    // This test has no fixture to clear the folders, so it does so itself; a track left by another
    // test could fill a slot expected to be empty.
    clear_world();
    for (const char* f :
         {"tracks/2_hills.trk", "tracks/2_hills.png", "tracks/3_plain.trk", "tracks/0_zero.trk", "tracks/12_long.trk",
          "tracks/4x.trk", "tracks/5_five.txt", "tracks/6_.trk", "tracks/7_caps.TRK", "tracks/1_.trk.bak"})
        ASSERT_TRUE(test_env::write_text(f, "5 5\n"));
    // A folder does not qualify even with a fitting name, but a link to a regular file does. The
    // link's target is relative to the folder holding the link, hence no "tracks/" in it.
    fs::create_directory("tracks/8_folder.trk");
    fs::create_symlink("3_plain.trk", "tracks/9_link.trk");
    ReportSlots slots = scan_report_slots();
    EXPECT_EQ(slots[2].track_path, "tracks/2_hills.trk");
    EXPECT_EQ(slots[2].picture_path, "tracks/2_hills.png");
    EXPECT_EQ(slots[3].track_path, "tracks/3_plain.trk");
    EXPECT_EQ(slots[3].picture_path, "");
    EXPECT_EQ(slots[6].track_path, "tracks/6_.trk");
    EXPECT_EQ(slots[9].track_path, "tracks/9_link.trk");
    // Slot 0 is outside 1-9, 4x has no underscore after its digit, 5_five has another extension
    // and 7_caps has it in capitals. For slot 1, 12_long has two digits and the other candidate
    // ends in .bak.
    for (int empty : {0, 1, 4, 5, 7, 8}) EXPECT_EQ(slots[empty].track_path, "") << empty;

    // The numbered title is used only when there is no track file: "6_" gives an empty title, not
    // "Track 6". Only one prefix and the last extension are removed, so "3_12_x" keeps its 12 and
    // "a.b" its dot.
    struct Case {
        const char* path;
        int number;
        const char* title;
    } titles[] = {{"", 7, "Track 7"},
                  {"tracks/3_forest_loop.trk", 3, "forest loop"},
                  {"tracks/3_12_x.trk", 3, "12 x"},
                  {"tracks/6_.trk", 6, ""},
                  {"tracks/1_a.b.trk", 1, "a.b"}};
    for (const Case& c : titles) {
        ReportSlot slot;
        slot.track_path = c.path;
        EXPECT_EQ(report_track_title(slot, c.number), c.title) << c.path;
    }
    // The rule strips any leading digit run followed by '_', and only that.
    for (const auto& [stem, title] : std::vector<std::pair<std::string, std::string>>{
             {"12", "12"}, {"a_1", "a 1"}, {"12_x", "x"}, {"12x_y", "12x y"}}) {
        // "12" and "12x_y" keep their digits because no underscore follows them directly;
        // remaining underscores become spaces.
        ReportSlot slot;
        slot.track_path = "tracks/" + stem + ".trk";
        EXPECT_EQ(report_track_title(slot, 1), title) << stem;
    }
}

// Runs the built game as a separate process, which checks the option parsing and exit status that
// the direct calls above skip.
TEST_F(HighscorePdf, GameWritesTheDefaultPathAndExitStatus) {
    add_ring_track('1', "ring", 40, 30);
    ASSERT_TRUE(write_store("[A(b) c]\n1: 30.000\n"));
    std::string game = test_env::game_dir() + "/dustlap";
    // The single quotes keep the shell from splitting the name at its space or interpreting the
    // brackets.
    CommandResult ok = run_command(game + " '-highscores=A(b) c'");
    EXPECT_EQ(ok.status, 0) << ok.output;
    // In the default file name the two brackets and the space each turn into an underscore, giving
    // A_b__c, while the message still shows the name as typed.
    EXPECT_THAT(ok.output, HasSubstr("Wrote A_b__c_highscores.pdf (1 track) for \"A(b) c\""));
    EXPECT_EQ(run_command("qpdf --check A_b__c_highscores.pdf").status, 0);
    CommandResult named = run_command(game + " '-highscores=A(b) c' -o named.pdf");
    EXPECT_EQ(named.status, 0) << named.output;
    EXPECT_TRUE(fs::exists("named.pdf"));
    CommandResult missing = run_command(game + " -highscores=Nobody");
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.output, HasSubstr("highscore-pdf: no recorded times for player \"Nobody\""));
    EXPECT_FALSE(fs::exists("Nobody_highscores.pdf"));
}

}  // namespace
