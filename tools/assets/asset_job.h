// One generator of game assets. Each generator file registers itself with
// DUSTLAP_ASSET_JOB, so adding a kind of asset never touches the tool's main.
#pragma once

#include <string>

struct AssetContext {
    std::string source_dir;  // repository root: tracks/, assets/ inputs
    std::string game_dir;    // the game folder being assembled
};

using AssetJobFn = bool (*)(const AssetContext&);

// Lower order runs first (fonts and tracks before what is drawn from them).
bool register_asset_job(const char* name, int order, AssetJobFn fn);

#define DUSTLAP_ASSET_JOB(name, order, fn) \
    static const bool asset_job_registered_##fn = register_asset_job(name, order, fn)

// Small shared helpers for generators.
bool ensure_dir(const std::string& path);
bool copy_file_if_changed(const std::string& from, const std::string& to);
// Writes bytes to path through a temporary file and a rename, so a killed tool
// never leaves a half-written asset that a later run would take as done.
bool write_file_atomic(const std::string& path, const void* data, size_t bytes);
