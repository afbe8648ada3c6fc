/*
 * Builds file paths from one folder prefix, supplied by the installed source.
 */
#include "store/data_path.h"

namespace {
DataDirSource g_source = nullptr;
}

void set_data_dir_source(DataDirSource source) {
    g_source = source;
}

const std::string& data_dir() {
    // The first call fixes the folder; a source installed later changes nothing.
    static const std::string dir = g_source ? g_source() : std::string();
    return dir;
}

std::string data_path(const std::string& file_name) {
    return data_dir() + file_name;
}

std::string own_tracks_dir() {
    return data_dir().empty() ? std::string() : data_dir() + "tracks/";
}
