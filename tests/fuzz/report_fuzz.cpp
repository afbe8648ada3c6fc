// The high-score report given a fuzzed store and ghost file: it either writes
// a complete PDF whose cross-reference table points at every object, or
// writes nothing and says why.
//
// Input: the store's text, then optionally the separator below and the bytes
// of the ghost file "g.trace" that a store entry may name.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>

#include "fuzz_support.h"
#include "report/highscore_pdf.h"
#include "report/report_picture.h"
#include "store/data_path.h"
#include "store/lap_records.h"

namespace {

const char kSeparator[] = "\n--ghost--\n";
const char kOutput[] = "out.pdf";

void write_picture(const char* path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) std::abort();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch + x * 4;
            p[0] = uint8_t(x * 5);
            p[1] = uint8_t(y * 7);
            p[2] = 90;
            p[3] = uint8_t(x + y);
        }
    if (IMG_SavePNG(s, path) != 0) std::abort();
    SDL_FreeSurface(s);
}

// Every cross-reference entry points at its own "N 0 obj" line.
bool xref_is_sound(const std::string& pdf) {
    size_t sx = pdf.rfind("startxref\n");
    if (sx == std::string::npos) return false;
    size_t xref = std::strtoul(pdf.c_str() + sx + 10, nullptr, 10);
    if (xref >= pdf.size() || pdf.compare(xref, 7, "xref\n0 ") != 0) return false;
    size_t count = std::strtoul(pdf.c_str() + xref + 7, nullptr, 10);
    size_t entries = pdf.find('\n', xref + 5) + 1;
    if (count < 2 || entries + 20 * count > pdf.size()) return false;
    for (size_t n = 1; n < count; ++n) {
        size_t offset = std::strtoul(pdf.c_str() + entries + 20 * n, nullptr, 10);
        std::string head = std::to_string(n) + " 0 obj\n";
        if (offset >= pdf.size() || pdf.compare(offset, head.size(), head) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    fuzz::work_dir();
    fs::create_directories("tracks");
    const char* ring = "8 4\ngggggggg\ng*..!..g\ng...!..g\ngggggggg\n";
    fuzz::write_file("tracks/1_ring.trk", ring, std::strlen(ring));
    fuzz::write_file("tracks/2_plain.trk", ring, std::strlen(ring));  // no picture
    fuzz::write_file("tracks/3_tall.trk", ring, std::strlen(ring));
    write_picture("tracks/1_ring.png", 40, 20);
    write_picture("tracks/3_tall.png", 9, 700);  // reduced to fit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find(kSeparator);
    const std::string store = input.substr(0, cut);
    const std::string ghost = cut == std::string::npos ? std::string() : input.substr(cut + sizeof kSeparator - 1);
    if (!fuzz::write_file(lap_records_path(), store) || !fuzz::write_file(data_path("g.trace"), ghost)) return 0;
    std::remove(kOutput);

    LapRecords records;
    load(records);
    // The first player, or one the store does not hold.
    const std::string name = records.empty() ? "Nobody" : records.begin()->first;
    bool printable = false;
    if (!records.empty())
        for (const auto& [track, entry] : records.begin()->second)
            printable = printable || track.is_own() || (track.slot >= 1 && track.slot <= 9);

    const std::vector<GhostPoint> points = read_ghost_points(data_path("g.trace"));
    FUZZ_CHECK(points.size() <= REPORT_MAX_GHOST_SAMPLES, "%zu ghost points", points.size());

    bool wrote = write_highscore_pdf(name, kOutput);
    FUZZ_CHECK(wrote == printable, "report %s for a player %s", wrote ? "written" : "refused",
               printable ? "with tracks to print" : "without");
    FUZZ_CHECK(wrote == fuzz::exists(kOutput), "the output file does not match the answer");
    if (wrote) {
        const std::string pdf = fuzz::read_file(kOutput);
        FUZZ_CHECK(
            pdf.compare(0, 9, "%PDF-1.4\n") == 0 && pdf.size() > 6 && pdf.compare(pdf.size() - 6, 6, "%%EOF\n") == 0,
            "not a whole PDF");
        FUZZ_CHECK(xref_is_sound(pdf), "cross-reference table does not match the objects");
    }
    return 0;
}
