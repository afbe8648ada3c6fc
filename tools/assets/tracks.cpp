// The shipped tracks are written as .course descriptions (see
// course/track_shape.h); each becomes the .trk grid the game reads, and goes
// beside it as it is, for the track editor to start from. A plain .trk in the
// source folder is copied as it is.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "asset_job.h"
#include "course/track_shape.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool build_one(const fs::path& source, const fs::path& out) {
    Course course;
    CourseFields fields;
    std::string error;
    if (!load_course(source.string(), course, fields, error)) {
        std::fprintf(stderr, "track %s: %s\n", source.string().c_str(), error.c_str());
        return false;
    }
    const std::string text = track_text(fields);
    std::error_code ec;
    if (fs::exists(out, ec) && read_all(out) == text) return true;  // keep the time stamp: pictures stay drawn
    return write_file_atomic(out.string(), text.data(), text.size());
}

// A track taken out of the source folder must leave the game folder too, or
// an old build would keep offering it in its slot beside the new one.
void remove_retired(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(from, ec))
        if (entry.path().extension() == ".trk" || entry.path().extension() == ".course")
            shipped.insert(entry.path().stem().string());
    if (ec) return;
    std::vector<fs::path> retired;
    for (const auto& entry : fs::directory_iterator(to, ec)) {
        const fs::path& p = entry.path();
        if ((p.extension() == ".trk" || p.extension() == ".png" || p.extension() == ".course") &&
            !shipped.count(p.stem().string()))
            retired.push_back(p);
    }
    for (const fs::path& p : retired) fs::remove(p, ec);
}

bool make_tracks(const AssetContext& ctx) {
    const fs::path from = fs::path(ctx.source_dir) / "tracks";
    const fs::path to = fs::path(ctx.game_dir) / "tracks";
    if (!ensure_dir(to.string())) return false;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return true;  // nothing shipped yet
    bool ok = true;
    std::vector<fs::path> courses;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (entry.path().extension() == ".trk")
            ok = copy_file_if_changed(entry.path().string(), (to / entry.path().filename()).string()) && ok;
        else if (entry.path().extension() == ".course") {
            courses.push_back(entry.path());
            ok = copy_file_if_changed(entry.path().string(), (to / entry.path().filename()).string()) && ok;
        }
    }
    if (ec) return false;
    std::atomic<size_t> next{0};
    std::atomic<bool> built{true};
    auto worker = [&] {
        for (size_t i = next++; i < courses.size(); i = next++) {
            fs::path out = to / courses[i].filename();
            out.replace_extension(".trk");
            if (!build_one(courses[i], out)) built = false;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    remove_retired(from, to);
    return ok && built;
}

}  // namespace

DUSTLAP_ASSET_JOB("tracks", 1, make_tracks);
