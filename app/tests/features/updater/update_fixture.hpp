// A Core on a scratch data folder, with the cache folder (and so the logs) beside it, for the
// tests of the update state and the check thread. The Core starts with no after-update note.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/updater/update_transitions.hpp"
#include "state/shared/core.hpp"
#include "support/app_core.hpp"

namespace tavrin::testing {

class UpdateCore : public ::testing::Test {
protected:
    UpdateCore() {
        auto [tx, rx] = make_ui_event_channel();
        rx_ = std::move(rx);
        core_ = std::make_shared<Core>(folders_.data(), EngineClient{}, Prefs{}, std::move(tx), false, std::nullopt);
    }

    UpdateState state() const { return core_->update.get(); }

    // A launcher that keeps the jobs instead of starting threads.
    CheckLauncher keeping(bool starts = true) {
        return [this, starts](UpdateJob job) {
            jobs_.push_back(std::move(job));
            return starts;
        };
    }

    static JobSource source() { return JobSource{"http://127.0.0.1:8765", std::string(44, 'A'), "Updates"}; }

    ScratchAppFolders folders_{"upd"};
    const std::filesystem::path& root_ = folders_.root();
    UiEventReceiver rx_;
    std::shared_ptr<Core> core_;
    std::vector<UpdateJob> jobs_;
};

}  // namespace tavrin::testing
