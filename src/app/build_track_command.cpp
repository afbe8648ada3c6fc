/*
 * Takes a course file through reading, building and writing, each step run only once the one
 * before it has succeeded, so a bad description is reported ahead of a missing data folder.
 */
#include "app/build_track_command.h"

#include <filesystem>
#include <vector>

#include "base/parallel_for.h"
#include "course/own_track_build.h"
#include "store/data_path.h"
#include "track/own_tracks.h"

int run_build_track(const std::string& course_path, std::FILE* out, std::FILE* err) {
    auto refuse = [&](const std::string& why) {
        std::fprintf(err, "build-track: %s: %s\n", course_path.c_str(), why.c_str());
        return 1;
    };
    std::string text, error;
    if (!read_course_file(course_path, text, error)) return refuse(error);
    OwnTrackBuild build;
    if (!build_own_track(text, worker_threads(64), build, error)) return refuse(error);
    const std::string folder = own_tracks_dir();
    if (folder.empty()) return refuse("there is no per-user data folder to put the track in");
    // Folder and extension are dropped: "maps/ring.course" passes on "ring".
    const std::string name = own_track_name_for(std::filesystem::path(course_path).stem().string());
    std::vector<std::string> written;
    const bool ok = write_own_track(own_track_files(folder, name), text, build.fields, build.picture,
                                    worker_threads(64), written, error);
    // Comes before the test of `ok`, so paths already in `written` are reported even when the
    // write failed.
    for (const std::string& path : written) std::fprintf(out, "wrote %s\n", path.c_str());
    std::fflush(out);
    if (!ok) return refuse(error);
    // Problems left by a successful build are only warnings and keep the result at 0.
    for (const CourseProblem& p : build.problems)
        std::fprintf(err, "build-track: %s: warning: %s\n", course_path.c_str(), p.text.c_str());
    return 0;
}
