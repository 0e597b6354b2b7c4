// A scratch folder as working directory, with every variable the folders read saved and restored.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::testing {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"CLIPBOARD_MANAGER_DATA_DIR", "CLIPBOARD_MANAGER_CACHE_DIR", "APPDATA",
                                 "LOCALAPPDATA", "TMP", "TEMP", "TMPDIR"}) {
            saved_.push_back(std::make_unique<ScopedEnvVar>(name, env_native(name), ScopedEnvVar::Native{}));
        }
        saved_cwd_ = std::filesystem::current_path();
        scratch_ = std::filesystem::canonical(scratch_dir_.path());
        std::filesystem::current_path(scratch_);
    }
    void TearDown() override {
        std::filesystem::current_path(saved_cwd_);
        saved_.clear();  // restores the variables
    }

    // Text form of a path, joined from the scratch folder with the system's separator.
    std::filesystem::path in_scratch(std::initializer_list<const char*> parts) const {
        std::filesystem::path p = scratch_;
        for (const char* part : parts) p /= path_from_utf8(part);
        return p;
    }

    static std::string read(const std::filesystem::path& p) { return read_file(p); }

    std::filesystem::path scratch_;

private:
    ScratchDir scratch_dir_{"folders"};
    std::vector<std::unique_ptr<ScopedEnvVar>> saved_;
    std::filesystem::path saved_cwd_;
};

inline constexpr const char* kNonAsciiFolder = "Daten-\xC3\x9C" "n\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9-\xE6\x95\xB0\xE6\x8D\xAE";

}  // namespace tavrin::testing
