/*
 * Builds the scratch folders, engine and Core that tests run on. EngineCore::start chains the
 * helpers: the started client moves into make_core, whose Core and event receiver then move into
 * the fixture.
 */
#include "support/app_core.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::testing {

// The variable's value is made from dir_, so dir_ must stay declared before cache_var_.
ScratchAppFolders::ScratchAppFolders(std::string_view leaf)
    : dir_(leaf), cache_var_(std::string(kCacheDirVar), path_to_utf8(dir_ / "cache")) {
    std::filesystem::create_directories(data());
}

CoreAndEvents make_core(EngineClient engine, Prefs prefs, const std::filesystem::path& data_dir, bool snapshot) {
    auto [tx, rx] = make_ui_event_channel();
    CoreAndEvents made;
    made.events = std::move(rx);
    made.core = new_core(std::move(engine), std::move(prefs), data_dir, std::move(tx), snapshot);
    return made;
}

Result<EngineClient, std::string> start_fixture_engine(const std::filesystem::path& data_dir,
                                                       EngineEventHandler on_event) {
    return start_engine(data_dir, true, std::move(on_event));
}

void EngineCore::start(Prefs prefs) {
    auto client = start_fixture_engine(dir_.path());
    // A failed assertion returns from start() only, leaving `core` null, so callers must check for
    // it.
    ASSERT_TRUE(client.ok()) << client.error();
    CoreAndEvents made = make_core(std::move(client).value(), std::move(prefs), dir_.path());
    core = std::move(made.core);
    events = std::move(made.events);
}

}  // namespace tavrin::testing
