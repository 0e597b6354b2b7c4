// A self-test run's surroundings for the tests: a scratch cache folder of its own (the run works
// and cleans up only there) and the printed lines.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "entry/selftest/check_run.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::testing {

class SelfTestRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        cache_ = std::filesystem::temp_directory_path() /
                 path_from_utf8("tavrin-selftest-" + std::to_string(current_process_id()) + "-" +
                                std::to_string(counter++));
        std::filesystem::remove_all(cache_);
        saved_cache_ = std::make_unique<ScopedEnvVar>(std::string(kCacheDirVar), path_to_utf8(cache_));
    }
    void TearDown() override {
        saved_cache_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(cache_, ignored);
    }

    LineWriter collect() {
        return [this](std::string_view line) { printed_.emplace_back(line); };
    }

    // The printed lines without their line feeds.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& l : printed_) out.push_back(l.ends_with('\n') ? l.substr(0, l.size() - 1) : l);
        return out;
    }

    std::filesystem::path cache_;
    std::vector<std::string> printed_;
    std::unique_ptr<ScopedEnvVar> saved_cache_;
};

}  // namespace tavrin::testing
