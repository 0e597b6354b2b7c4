// A Core on a scratch data folder, with the cache folder (and so the logs) beside it, for the
// tests of the update state and the check thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "features/updater/update_state.hpp"
#include "state/shared/core.hpp"

namespace tavrin::testing {

class UpdateCore : public ::testing::Test {
protected:
    UpdateCore()
        : root_(std::filesystem::temp_directory_path() /
                path_from_utf8("tavrin-upd-" + std::to_string(current_process_id()) + "-" + std::to_string(counter()++))),
          cache_var_("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(root_ / "cache")) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "data");
        auto [tx, rx] = make_ui_event_channel();
        rx_ = std::move(rx);
        core_ = std::make_shared<Core>(root_ / "data", EngineClient{}, Prefs{}, std::move(tx), false, std::nullopt);
    }
    ~UpdateCore() override {
        core_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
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

    static std::atomic<int>& counter() {
        static std::atomic<int> n{0};
        return n;
    }

    std::filesystem::path root_;
    ScopedEnvVar cache_var_;
    UiEventReceiver rx_;
    std::shared_ptr<Core> core_;
    std::vector<UpdateJob> jobs_;
};

}  // namespace tavrin::testing
