// Drives the saves the fault-injection test breaks: one save of a kind and
// generation, or saves of growing generations until killed.
//
//   save_driver prep DIR                 tracks, picture and store for reports
//   save_driver record-prep GHOST DIR    the store and ghost a record save
//                                        replaces: generation 1, its entry
//                                        naming the ghost file GHOST
//   save_driver save KIND GEN DIR        one save; exit 0 when it succeeded
//   save_driver loop KIND FIRST DIR      saves FIRST, FIRST+1, ... for ever,
//                                        printing "saved G" after each
//
// KIND is store, ghost, report or record (a record lap of generation GEN with
// its ghost). Reports and records are written from DIR as working folder with
// the per-user data folder in DIR/xdg.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/sdl_platform.h"
#include "report/highscore_pdf.h"
#include "save_generations.h"
#include "store/lap_record_save.h"
#include "store/lap_records.h"
#include "store/trace_files.h"

namespace {

bool save(const std::string& kind, int generation, const std::string& dir) {
    if (kind == "store") return save_lap_records(dir + "/" + save_gen::kStoreFile, save_gen::store(generation));
    if (kind == "ghost") return write_trace(dir + "/" + save_gen::kGhostFile, save_gen::ghost(generation), 10);
    if (kind == "report")
        return write_highscore_pdf(save_gen::report_player(generation), dir + "/" + save_gen::kReportFile);
    if (kind == "record") {
        const SavedLap saved = record_lap_with_ghost(
            "Gen", 1, save_gen::kGhostFile, save_gen::record_seconds(generation), save_gen::ghost(generation), 10);
        // what the players would be told
        if (!saved.problem.empty()) std::printf("not kept: %s\n", saved.problem.c_str());
        std::fflush(stdout);
        return saved.ghost_saved && saved.store_saved;
    }
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return false;
}

bool record_prep(const std::string& ghost_file, const std::string& dir) {
    const std::string data = dir + "/xdg/Dustlap/";
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    return save_lap_records(data + save_gen::kStoreFile, save_gen::record_store(1, ghost_file)) &&
           write_trace(data + ghost_file, save_gen::ghost(1), 10);
}

bool prep(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir + "/tracks", ec);
    fs::create_directories(dir + "/xdg/Dustlap", ec);
    std::ofstream(dir + "/tracks/1_ring.trk") << "8 4\ngggggggg\ng*..!..g\ng...!..g\ngggggggg\n";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 32, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) return false;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 40, 150, 40, 255));
    bool ok = IMG_SavePNG(s, (dir + "/tracks/1_ring.png").c_str()) == 0;
    SDL_FreeSurface(s);
    std::vector<CarState> lap = save_gen::ghost(1);
    for (CarState& c : lap) c.x = 1 + (c.x - 1) * 0.3;
    return ok && save_lap_records(dir + "/xdg/Dustlap/best_lap_times.txt", save_gen::report_store()) &&
           write_trace(dir + "/xdg/Dustlap/R.ring.trace", lap, 10);
}

}  // namespace

int main(int argc, char** argv) {
    install_sdl_platform();
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "prep" && argc == 3) return prep(argv[2]) ? 0 : 1;
    if (cmd == "record-prep" && argc == 4) return record_prep(argv[2], argv[3]) ? 0 : 1;
    if ((cmd != "save" && cmd != "loop") || argc != 5) {
        std::fprintf(stderr, "usage: save_driver prep DIR | save KIND GEN DIR | loop KIND FIRST DIR\n");
        return 2;
    }
    const std::string kind = argv[2], dir = argv[4];
    int generation = std::atoi(argv[3]);
    if (kind == "report" || kind == "record") {
        setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
        if (chdir(dir.c_str()) != 0) return 2;
    }
    if (cmd == "save") return save(kind, generation, dir) ? 0 : 1;
    for (;; ++generation) {
        if (!save(kind, generation, dir)) return 1;
        std::printf("saved %d\n", generation);
        std::fflush(stdout);
    }
}
