// A self-test run's surroundings for the tests: a scratch cache folder of its own (the run works
// and cleans up only there) and the printed lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entry/selftest/check_run.hpp"
#include "support/app_core.hpp"

namespace tavrin::testing {

class SelfTestRunTest : public ::testing::Test {
protected:
    LineWriter collect() {
        return [this](std::string_view line) { printed_.emplace_back(line); };
    }

    // The printed lines without their line feeds.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& l : printed_) out.push_back(l.ends_with('\n') ? l.substr(0, l.size() - 1) : l);
        return out;
    }

    ScratchAppFolders folders_{"selftest"};
    // Not made beforehand: the run makes it.
    const std::filesystem::path cache_ = folders_.cache();
    std::vector<std::string> printed_;
};

}  // namespace tavrin::testing
