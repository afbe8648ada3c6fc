/*
 * Turns one player's stored best laps into a PDF with a picture and a time for each track.
 * write_highscore_pdf drives the work: it finds the player's records, makes a ReportEntry from
 * each, lets build_report_pdf lay out the whole document in memory and then writes it in one
 * replacement. Inside the document the order of objects matters, since page dictionaries name the
 * page tree and the fonts by fixed numbers, and image objects must have their numbers before the
 * cells that draw them are composed. A missing track, picture or ghost never stops the report; it
 * only makes an entry plainer.
 */
#include "report/highscore_pdf.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "base/file_names.h"
#include "report/pdf_writer.h"
#include "report/report_picture.h"
#include "store/data_path.h"
#include "store/lap_records.h"
#include "track/own_tracks.h"
#include "track/track_slots.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t ENTRIES_PER_PAGE = 6;
// Lengths are PDF points with the origin at the bottom left, so a larger y is higher on the page.
constexpr double PAGE_WIDTH = 595, PAGE_HEIGHT = 842;
constexpr double PAGE_CENTRE = 297.5;
// Two columns of 245.5 with a gap of 24 end at 40 + 269.5 + 245.5 = 555, which leaves the same 40
// margin on the right. Rows are 210 apart for frames 202 high, so 8 stays free between them.
constexpr double CELL_LEFT = 40, CELL_STEP_X = 269.5, CELL_TOP = 762, CELL_STEP_Y = 210;
constexpr double CELL_WIDTH = 245.5, CELL_HEIGHT = 202;
constexpr double PICTURE_MAX_W = 229.5, PICTURE_MAX_H = 150;

// Helvetica is one of the standard PDF fonts, so no font file has to be embedded.
const char* const FONT_REGULAR = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const char* const FONT_BOLD = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";

// The names F1 and F2 must match the font resources that build_report_pdf lists in each page
// dictionary.
std::string centred_item(bool bold, double size, double centre, double y, const std::string& text) {
    return pdf_text_item(bold ? "F2" : "F1", size, centred_text_x(centre, text, size, bold), y, text);
}

// Returns an empty string when the clock or the conversion fails; the subtitle then simply ends
// without a date.
std::string local_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) return {};
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return std::string(buf, n);
}

// One cell of a page: frame, heading, picture or placeholder, and the time.
std::string entry_cell(const ReportEntry& e, size_t k, std::string& xobjects) {
    // Even k is the left column, odd k the right. For k = 3, x0 is 309.5, row is 1 and top is 552.
    double x0 = CELL_LEFT + CELL_STEP_X * static_cast<double>(k % 2);
    double centre = x0 + CELL_WIDTH / 2;
    const size_t row = k / 2;  // two cells to a row
    double top = CELL_TOP - CELL_STEP_Y * static_cast<double>(row);
    // The rectangle is given by its lower left corner, so starting at top - 196 with height 202
    // puts its upper edge 6 above top.
    std::string out =
        pdf_format("0.8 0.8 0.8 RG 0.7 w %.2f %.2f %.2f %.2f re S\n", x0, top - 196, CELL_WIDTH, CELL_HEIGHT);
    out += centred_item(true, 13, centre, top - 14, e.title);
    // Lower edge of the picture area; the time is placed 15 below it, whichever branch sets it.
    double base;
    if (e.image_object != 0 && e.width >= 1 && e.height >= 1) {
        // The tighter limit wins and keeps the proportions: 520 x 260 gives min(0.577, 0.441), so
        // it is drawn 229.5 x 114.75. Small pictures are enlarged by the same rule.
        double scale = std::min(PICTURE_MAX_H / e.height, PICTURE_MAX_W / e.width);
        double w = e.width * scale, h = e.height * scale;
        base = top - 24 - h;
        // An image fills the unit square, which the matrix stretches to w x h. The q and Q pair
        // confines that matrix to the image; without it the time below would be scaled too.
        out += pdf_format("q %.2f 0 0 %.2f %.2f %.2f cm /Im%d Do Q\n", w, h, x0 + (CELL_WIDTH - w) / 2, base,
                          static_cast<int>(e.image_object));
        // The page's resource dictionary must list each image name its content uses, so the caller
        // collects these for the page.
        xobjects += pdf_format("/Im%d %d 0 R ", static_cast<int>(e.image_object), static_cast<int>(e.image_object));
    } else {
        out += centred_item(false, 11, centre, top - 22 - 75, "(no preview)");
        // The placeholder takes the full picture height, which keeps the time inside the frame at
        // top - 187.
        base = top - 22 - 150;
    }
    out += centred_item(false, 13, centre, base - 15, pdf_format("%.3f s", e.best_seconds));
    return out;
}

// Frees SDL_image's codecs on every way out of the report.
struct ImageCodecs {
    ImageCodecs() { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG); }
    ~ImageCodecs() { IMG_Quit(); }
};

}  // namespace

ReportSlots scan_report_slots() {
    const TrackCatalog catalog = scan_track_slots();
    ReportSlots slots;
    // Slot numbers start at 1, so index 0 stays empty.
    for (size_t d = 1; d < slots.size(); ++d) {
        if (catalog[d].empty()) continue;
        slots[d].track_path = catalog[d];
        fs::path picture = catalog[d];
        picture.replace_extension(".png");
        // With an error code, a failed lookup counts as no picture instead of throwing.
        std::error_code ec;
        if (fs::exists(picture, ec)) slots[d].picture_path = picture.string();
    }
    return slots;
}

ReportSlot own_report_slot(const std::string& name) {
    ReportSlot slot;
    const std::string folder = own_tracks_dir();
    if (folder.empty()) return slot;
    std::error_code ec;
    // The parts are joined as they are, so the folder must already end in a separator. Track and
    // picture are looked up separately: a picture without its track file is still shown, but
    // without a ghost line.
    if (fs::exists(folder + name + ".trk", ec)) slot.track_path = folder + name + ".trk";
    if (fs::exists(folder + name + ".png", ec)) slot.picture_path = folder + name + ".png";
    return slot;
}

std::string report_track_title(const ReportSlot& slot, int track_number) {
    // A recorded lap can outlast its track file and still gets a heading.
    if (slot.track_path.empty()) return pdf_format("Track %d", track_number);
    std::string stem = track_stem(slot.track_path);
    std::replace(stem.begin(), stem.end(), '_', ' ');
    return stem;
}

std::string build_report_pdf(const std::string& name, std::vector<ReportEntry>& entries, const std::string& date) {
    PdfDocument doc;
    add_pdf_object(doc, "");  // catalog, filled in last
    add_pdf_object(doc, "");  // page tree, filled in last
    add_pdf_object(doc, FONT_REGULAR);
    add_pdf_object(doc, FONT_BOLD);

    for (ReportEntry& e : entries) {
        // Reset first, so a number from an earlier document cannot survive in an entry without a
        // picture.
        e.image_object = 0;
        if (e.jpeg.empty()) continue;
        // DCTDecode lets the JPEG bytes go in unchanged. The length counts just those bytes, not
        // the line break before endstream, and width and height must be those of the encoded JPEG.
        std::string body = pdf_format(
            "<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Filter /DCTDecode /Length %zu >>\nstream\n",
            static_cast<int>(e.width), static_cast<int>(e.height), e.jpeg.size());
        body.append(reinterpret_cast<const char*>(e.jpeg.data()), e.jpeg.size());
        body += "\nendstream";
        e.image_object = add_pdf_object(doc, std::move(body));
    }

    // 0x97 is the em dash in WinAnsiEncoding.
    const std::string title = name + " \x97 Dustlap High Scores";
    const std::string subtitle = "best lap times  " + date;
    std::vector<int> pages;
    // Thirteen entries give first = 0, 6 and 12: two full pages and one with a single cell.
    for (size_t first = 0; first < entries.size(); first += ENTRIES_PER_PAGE) {
        std::string content = centred_item(true, 20, PAGE_CENTRE, 792, title);
        content += centred_item(false, 10, PAGE_CENTRE, 776, subtitle);
        std::string xobjects;
        size_t last = std::min(entries.size(), first + ENTRIES_PER_PAGE);
        for (size_t i = first; i < last; ++i) content += entry_cell(entries[i], i - first, xobjects);
        // The content stream is added before its page because the page refers to it by number.
        int stream =
            add_pdf_object(doc, pdf_format("<< /Length %zu >>\nstream\n", content.size()) + content + "\nendstream");
        pages.push_back(add_pdf_object(
            doc, pdf_format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.0f %.0f] /Resources << /Font << /F1 3 0 R "
                            "/F2 4 0 R >> /XObject << %s>> >> /Contents %d 0 R >>",
                            PAGE_WIDTH, PAGE_HEIGHT, xobjects.c_str(), stream)));
    }

    std::string kids = "[ ";
    for (int page : pages) kids += pdf_format("%d 0 R ", page);
    kids += "]";
    // Object n sits at index n - 1, so this fills object 2. It has to wait until here, when the
    // page numbers are known.
    doc.objects[1] = pdf_format("<< /Type /Pages /Count %zu /Kids %s >>", pages.size(), kids.c_str());
    doc.objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    return serialize_pdf(doc);
}

bool write_highscore_pdf(const std::string& name, const std::string& path) {
    ImageCodecs codecs;

    LapRecords records;
    if (!load(records)) {
        std::fprintf(stderr, "highscore-pdf: cannot read %s\n", lap_records_path().c_str());
        return false;
    }
    // The store keeps a name as its section header reads back.
    auto player = records.find(stored_name(name));
    if (player == records.end() || player->second.empty()) {
        std::fprintf(stderr, "highscore-pdf: no recorded times for player \"%s\"\n", name.c_str());
        return false;
    }

    const ReportSlots slots = scan_report_slots();
    std::vector<ReportEntry> entries;
    for (const auto& [key, record] : player->second) {
        // Declared outside the branch because the reference taken below may point at it for the
        // rest of the iteration.
        ReportSlot own;
        if (key.is_own()) {
            own = own_report_slot(key.own);
        } else if (!is_track_slot(key.slot)) {
            // A number that is no track slot must not reach the array index below, so its record
            // is left out.
            continue;
        }
        const ReportSlot& slot = key.is_own() ? own : slots[static_cast<size_t>(key.slot)];
        ReportEntry entry;
        entry.title = key.is_own() ? own_track_title(key.own) : report_track_title(slot, key.slot);
        entry.best_seconds = record.seconds;
        if (!slot.picture_path.empty()) {
            // An empty path (no ghost, or a stored name that is not a bare file
            // name) only leaves the line out.
            std::string ghost = record.trace.empty() ? std::string() : stored_trace_path(record.trace);
            // The result can be ignored: after a failure the JPEG is empty, which build_report_pdf
            // takes as an entry without an image.
            make_entry_picture(slot.picture_path, ghost, slot.track_path, entry.jpeg, entry.width, entry.height);
        }
        entries.push_back(std::move(entry));
    }
    // Reached when every record of the player was skipped for its slot number.
    if (entries.empty()) {
        std::fprintf(stderr, "highscore-pdf: nothing to print for \"%s\"\n", name.c_str());
        return false;
    }

    std::string pdf = build_report_pdf(name, entries, local_date());
    if (!replace_file_atomic(path, pdf.data(), pdf.size())) {
        std::fprintf(stderr, "highscore-pdf: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("Wrote %s (%zu track%s) for \"%s\"\n", path.c_str(), entries.size(), entries.size() == 1 ? "" : "s",
                name.c_str());
    // Output to a pipe or file is buffered in full, so the line is pushed out now.
    std::fflush(stdout);
    return true;
}
