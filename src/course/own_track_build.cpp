/*
 * Turns a course description into a checked, painted track in memory, and separately writes its
 * three files. Building stops at the first stage that fails, and writing takes the fields and
 * picture a successful build left.
 */
#include "course/own_track_build.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"

bool build_own_track(const std::string& course_text, unsigned threads, OwnTrackBuild& out, std::string& error) {
    out = OwnTrackBuild{};
    if (!parse_course(course_text, out.course, error)) return false;
    // Fills the fields and track as well as the problems, so painting must come after it.
    out.problems = check_course(out.course, out.fields, out.track);
    // Warnings pass and stay in `out.problems`; after a refusal the full list is still there
    // beside the one line in `error`.
    if (has_blocking(out.problems)) {
        error = first_problem_text(out.problems);
        return false;
    }
    if (!paint_course_picture(out.course, out.fields, threads, out.picture)) {
        error = "the picture cannot be painted";
        return false;
    }
    return true;
}

OwnTrackFiles own_track_files(const std::string& folder, const std::string& name) {
    return {folder + name + ".course", folder + name + ".png", folder + name + ".trk"};
}

bool write_own_track(const OwnTrackFiles& files, const std::string& course_text, const CourseFields& fields,
                     const CoursePicture& picture, unsigned threads, std::vector<std::string>& written,
                     std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(files.grid).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // Tests the error code, not the call's result, which is also false when the folder already
    // exists.
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return false;
    }
    auto put = [&](const std::string& path, const void* data, size_t bytes) {
        if (replace_file_atomic(path, data, bytes)) {
            written.push_back(path);
            return true;
        }
        error = "cannot write " + path + ": " + save_error_text(errno);
        return false;
    };
    // Encoded before the first write, so a failure here leaves the existing files untouched.
    std::vector<uint8_t> png;
    if (!encode_course_picture(picture, threads, png)) {
        error = "cannot encode the picture";
        return false;
    }
    const std::string grid = track_text(fields);
    // The && chain keeps the order and stops at the first failure, so a new grid is never written
    // after a failed course or picture.
    return put(files.course, course_text.data(), course_text.size()) && put(files.picture, png.data(), png.size()) &&
           put(files.grid, grid.data(), grid.size());
}
