// Helpers shared by the store tests: a clean per-user data folder per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/data_path.h"

namespace store_test {

// The per-user folder is fetched once per process, so tests that run in one
// process share it: start every test from an empty one.
inline void clear_data_dir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = data_dir().empty() ? fs::current_path() : fs::path(data_dir());
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

class DataDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(data_dir().empty());
        clear_data_dir();
    }
};

}  // namespace store_test
