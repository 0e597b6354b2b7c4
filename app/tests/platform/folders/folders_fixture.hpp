// A scratch folder as working directory, with every variable the folders read saved and restored.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::testing {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"CLIPBOARD_MANAGER_DATA_DIR", "CLIPBOARD_MANAGER_CACHE_DIR", "APPDATA",
                                 "LOCALAPPDATA", "TMP", "TEMP", "TMPDIR"}) {
            saved_.push_back(std::make_unique<ScopedEnvVar>(name, env_native(name), ScopedEnvVar::Native{}));
        }
        saved_cwd_ = std::filesystem::current_path();
        scratch_ = std::filesystem::temp_directory_path() /
                   path_from_utf8("tavrin-folders-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(scratch_);
        scratch_ = std::filesystem::canonical(scratch_);
        std::filesystem::current_path(scratch_);
    }
    void TearDown() override {
        std::filesystem::current_path(saved_cwd_);
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
        saved_.clear();  // restores the variables
    }

    // Text form of a path, joined from the scratch folder with the system's separator.
    std::filesystem::path in_scratch(std::initializer_list<const char*> parts) const {
        std::filesystem::path p = scratch_;
        for (const char* part : parts) p /= path_from_utf8(part);
        return p;
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path scratch_;

private:
    std::vector<std::unique_ptr<ScopedEnvVar>> saved_;
    std::filesystem::path saved_cwd_;
};

inline constexpr const char* kNonAsciiFolder = "Daten-\xC3\x9C" "n\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9-\xE6\x95\xB0\xE6\x8D\xAE";

}  // namespace tavrin::testing
