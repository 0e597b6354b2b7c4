// The program's folders and its Core, set up in scratch folders as the program sets them up, for
// the app's tests. Test thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/env.hpp"
#include "base/result.hpp"
#include "engine/engine.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shared/core.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::testing {

// A scratch folder holding a data folder ("data", made) and a cache folder ("cache", left for the
// program to make), the cache folder named in the environment as the program's until the end, so
// logs and update files land there.
class ScratchAppFolders {
public:
    explicit ScratchAppFolders(std::string_view leaf = "app");

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path cache() const { return dir_ / "cache"; }

private:
    ScratchDir dir_;
    ScopedEnvVar cache_var_;
};

// A Core as the program builds it (new_core) and the receiving end of its UI event channel.
struct CoreAndEvents {
    std::shared_ptr<Core> core;
    UiEventReceiver events;
};
CoreAndEvents make_core(EngineClient engine, Prefs prefs, const std::filesystem::path& data_dir,
                        bool snapshot = false);

// The engine on its test pasteboard in `data_dir`, started as the program starts it; its events
// go to `on_event`, or nowhere.
Result<EngineClient, std::string> start_fixture_engine(const std::filesystem::path& data_dir,
                                                       EngineEventHandler on_event = {});

// A real engine on its test pasteboard in a scratch data folder and a Core over it: what the
// views' tests draw against.
class EngineCore {
public:
    explicit EngineCore(std::string_view leaf = "engine-core") : dir_(leaf) {}

    // Starts the engine and builds the Core; a fatal test failure when the engine doesn't start
    // (call it through ASSERT_NO_FATAL_FAILURE).
    void start(Prefs prefs = Prefs{});

    const std::filesystem::path& data_dir() const { return dir_.path(); }

    std::shared_ptr<Core> core;
    UiEventReceiver events;

private:
    ScratchDir dir_;
};

}  // namespace tavrin::testing
