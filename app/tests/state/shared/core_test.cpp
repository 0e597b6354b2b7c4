// Core: building it, the UI event channel, the engine callback, preferences and recording state.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/env.hpp"
#include "base/text.hpp"
#include "platform/folders/folders.hpp"
#include "platform/version/version.hpp"
#include "state/shared/core.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::write_file;

// A Core on a scratch data folder and cache folder, with its event channel's receiving end.
class CoreFixture : public ::testing::Test {
protected:
    std::shared_ptr<Core> make_core(bool snapshot = false, Prefs prefs = Prefs{}) {
        testing::CoreAndEvents made = testing::make_core(EngineClient{}, std::move(prefs), data_dir(), snapshot);
        rx_ = std::move(made.events);
        return std::move(made.core);
    }
    fs::path data_dir() const { return folders_.data(); }
    fs::path installed_json() const { return folders_.cache() / "Updates" / "installed.json"; }

    testing::ScratchAppFolders folders_{"core"};
    const fs::path& root_ = folders_.root();
    UiEventReceiver rx_;
};

TEST_F(CoreFixture, StartsWithTheInitialValues) {
    Prefs prefs;
    prefs.quick_paste = false;
    auto core = make_core(true, prefs);
    EXPECT_EQ(core->data_dir, data_dir());
    EXPECT_EQ(current_prefs(*core), prefs);
    EXPECT_FALSE(core->ctx.filled());
    EXPECT_EQ(core->window.load(), 0u);
    EXPECT_EQ(core->shell.load(), 0u);
    EXPECT_EQ(core->target.load(), 0u);
    EXPECT_TRUE(core->refused.get().empty());
    EXPECT_FALSE(core->recording.get().has_value());
    EXPECT_EQ(core->update.get(), UpdateState{});  // Idle, no note, nothing running
    EXPECT_TRUE(std::holds_alternative<update_status::Idle>(core->update.get().status));
    EXPECT_TRUE(core->snapshot);
    EXPECT_EQ(current_view(*core), View::Hidden);
    EXPECT_FALSE(core->capturing.load());
    EXPECT_FALSE(make_core(false)->snapshot);
}

TEST_F(CoreFixture, ReadsTheAfterUpdateNoteAndLeavesTheFile) {
    const std::string text = R"({"build":"202612100745","from":"1.0.1","notes":["A",5,"B"],"to":"1.0.2"})";
    write_file(installed_json(), text);
    auto core = make_core();
    const auto note = core->update.get().installed_note;
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->to, std::string(kVersion));
    EXPECT_EQ(note->notes, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(read_file(installed_json()), text);
    EXPECT_EQ(core->update.get().status, UpdateStatus(update_status::Idle{}));
}

TEST_F(CoreFixture, NoNoteForTheVersionTextOrAMissingFile) {
    EXPECT_FALSE(make_core()->update.get().installed_note.has_value());
    EXPECT_FALSE(fs::exists(root_ / "cache" / "Updates"));  // resolving the path does not create Updates
    write_file(installed_json(), R"x({"to":"1.0.2 (202612100745)","notes":["A"]})x");
    EXPECT_FALSE(make_core()->update.get().installed_note.has_value());
    fs::remove(installed_json());
    fs::create_directory(installed_json());  // unreadable: a folder
    EXPECT_FALSE(make_core()->update.get().installed_note.has_value());
}

TEST_F(CoreFixture, EventsBeforeTheGuiWaitAndRepaintOnlyOnceItExists) {
    auto core = make_core();
    send_ui_event(*core, ui_event::HistoryChanged{});
    send_ui_event(*core, ui_event::ShortcutKey{1, 0x41, 3});

    std::atomic<int> repaints{0};
    EXPECT_TRUE(set_repaint_request(*core, [&] { ++repaints; }));
    EXPECT_EQ(repaints.load(), 0);
    EXPECT_FALSE(set_repaint_request(*core, [] { FAIL() << "a second GUI context is ignored"; }));

    send_ui_event(*core, ui_event::Error{"Couldn't paste"});
    EXPECT_EQ(repaints.load(), 1);
    EXPECT_EQ(rx_.drain(), (std::vector<UiEvent>{ui_event::HistoryChanged{}, ui_event::ShortcutKey{1, 0x41, 3},
                                                 ui_event::Error{"Couldn't paste"}}));
    EXPECT_TRUE(request_repaint(*core));
    EXPECT_EQ(repaints.load(), 2);
}

TEST_F(CoreFixture, AGoneGuiDropsEventsQuietly) {
    auto core = make_core();
    rx_ = UiEventReceiver();
    send_ui_event(*core, ui_event::HistoryChanged{});
    EXPECT_FALSE(request_repaint(*core));
}

TEST_F(CoreFixture, EngineEventsThroughASlot) {
    CoreSlot slot;
    on_engine_event_in(slot, engine_event::HistoryChanged{3, "pinned"});  // empty: nothing
    auto core = make_core();
    ASSERT_TRUE(slot.fill(core));
    EXPECT_TRUE(rx_.drain().empty());

    on_engine_event_in(slot, engine_event::HistoryChanged{3, "pinned"});
    on_engine_event_in(slot, engine_event::Skipped{"unreadable"});
    on_engine_event_in(slot, engine_event::Log{"history_changed"});  // a line for app.log, no change
    on_engine_event_in(slot, engine_event::Problem{"save", "history_changed"});
    EXPECT_EQ(rx_.drain(), (std::vector<UiEvent>{ui_event::HistoryChanged{}}));
}

// What the engine says of its problems and of their ends goes to app.log, and nothing else of it to the GUI.
TEST_F(CoreFixture, ProblemsAndTheirEndsAreLogged) {
    CoreSlot slot;
    auto core = make_core();
    ASSERT_TRUE(slot.fill(core));
    on_engine_event_in(slot, engine_event::Problem{"save", "A copy couldn't be saved: the disk is full"});
    on_engine_event_in(slot, engine_event::Resolved{"save", "The history is saved again."});
    const std::string log = read_file(root_ / "cache" / "Logs" / "app.log");
    const std::size_t problem = log.find(" A copy couldn't be saved: the disk is full\n");
    const std::size_t resolved = log.find(" The history is saved again.\n");
    EXPECT_NE(problem, std::string::npos) << log;
    ASSERT_NE(resolved, std::string::npos) << log;
    EXPECT_LT(problem, resolved) << log;
    EXPECT_TRUE(rx_.drain().empty());
}

// A copy left out for its size or as unreadable goes to app.log and to the list's line; one left out
// by design (files, concealed content) nowhere.
TEST_F(CoreFixture, CopiesLeftOutAreToldInTheLogAndOnTheList) {
    CoreSlot slot;
    auto core = make_core();
    ASSERT_TRUE(slot.fill(core));
    on_engine_event_in(slot, engine_event::Skipped{"concealed"});
    on_engine_event_in(slot, engine_event::Skipped{"files"});
    on_engine_event_in(slot, engine_event::Skipped{"too_large", "text", 8388608, ""});
    on_engine_event_in(slot, engine_event::Skipped{"unreadable", "", 0, "A copy was left out: it was held"});
    const std::string too_large = "A copied text was left out: texts over 8 MiB aren't recorded";
    EXPECT_EQ(rx_.drain(), (std::vector<UiEvent>{ui_event::Error{too_large, {}},
                                                 ui_event::Error{"A copy was left out: it was held", {}}}));
    const std::string log = read_file(root_ / "cache" / "Logs" / "app.log");
    EXPECT_NE(log.find(" " + too_large + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" A copy was left out: it was held\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("concealed"), std::string::npos) << log;
}

TEST_F(CoreFixture, ConcurrentEngineEventsAllArrive) {
    CoreSlot slot;
    auto core = make_core();
    std::atomic<int> repaints{0};
    set_repaint_request(*core, [&] { ++repaints; });
    slot.fill(core);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) on_engine_event_in(slot, engine_event::HistoryChanged{1, "copied"});
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(rx_.drain().size(), 800u);
    EXPECT_EQ(repaints.load(), 800);
}

TEST_F(CoreFixture, ProcessWideSlotIsFilledOnce) {
    // The only test that touches the process-wide slot.
    const auto published_core = [] {
        const std::shared_ptr<Core>* core = process_core_slot().get();
        return core ? core->get() : nullptr;
    };
    EXPECT_EQ(published_core(), nullptr);
    on_engine_event(engine_event::HistoryChanged{1, "copied"});  // does nothing, no failure

    auto core = make_core();
    EXPECT_TRUE(publish_core(core));
    EXPECT_EQ(published_core(), core.get());
    on_engine_event(engine_event::HistoryChanged{1, "copied"});
    EXPECT_EQ(rx_.drain(), (std::vector<UiEvent>{ui_event::HistoryChanged{}}));

    auto second = std::make_shared<Core>(data_dir(), EngineClient{}, Prefs{}, UiEventSender{}, false, std::nullopt);
    std::weak_ptr<Core> second_watch = second;
    EXPECT_FALSE(publish_core(std::move(second)));
    EXPECT_TRUE(second_watch.expired());  // the second reference was released
    EXPECT_EQ(published_core(), core.get());
}

TEST_F(CoreFixture, IsRecordingFollowsTheFinishedFlag) {
    auto core = make_core();
    EXPECT_FALSE(is_recording(*core));
    RecordingHandle handle;
    core->recording.set(handle);
    EXPECT_TRUE(is_recording(*core));
    std::thread([flag = handle.finished] { flag->store(true); }).join();
    EXPECT_FALSE(is_recording(*core));
    EXPECT_TRUE(core->recording.get().has_value());  // the handle stays
}

TEST_F(CoreFixture, OneCaptureAtATime) {
    auto core = make_core();
    std::atomic<int> claimed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            if (claim_capture(*core)) ++claimed;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(claimed.load(), 1);
    EXPECT_FALSE(claim_capture(*core));
    release_capture(*core);
    EXPECT_TRUE(claim_capture(*core));
}

TEST_F(CoreFixture, PreferenceChangesAreSeenByLaterCopiesOnly) {
    auto core = make_core();
    const Prefs before = current_prefs(*core);
    change_prefs(*core, [](Prefs& p) { p.placement = Placement::Center; });
    EXPECT_EQ(before.placement, Placement::Pointer);
    Prefs seen;
    std::thread([&] { seen = current_prefs(*core); }).join();
    EXPECT_EQ(seen.placement, Placement::Center);
    // Written by the preferences' writer.
    ASSERT_TRUE(core->prefs_writes.wait_written(std::chrono::seconds(10)));
    EXPECT_EQ(load_prefs(data_dir()).placement, Placement::Center);
}

// Each frame takes a copy of the preferences: the file's unknown keys, however large, are shared by
// every copy, and still written back.
TEST_F(CoreFixture, EveryCopyOfThePreferencesSharesTheirUnknownKeys) {
    Prefs prefs;
    prefs.extra = unknown_keys({{"future", json::Value(std::string(100000, 'x'))}});
    const auto* keys = prefs.extra.members.get();
    auto core = make_core(false, prefs);
    EXPECT_EQ(current_prefs(*core).extra.members.get(), keys);
    change_prefs(*core, [](Prefs& p) { p.placement = Placement::Center; });
    EXPECT_EQ(current_prefs(*core).extra.members.get(), keys);
    ASSERT_TRUE(core->prefs_writes.wait_written(std::chrono::seconds(10)));
    EXPECT_EQ(load_prefs(data_dir()), current_prefs(*core));
}

TEST_F(CoreFixture, FailedSaveIsLoggedAndTheChangeStays) {
    auto [sender, receiver] = make_ui_event_channel();
    auto core = std::make_shared<Core>(root_ / "missing", EngineClient{}, Prefs{}, std::move(sender), false, std::nullopt);
    change_prefs(*core, [](Prefs& p) { p.paste_after = false; });
    EXPECT_FALSE(current_prefs(*core).paste_after);
    ASSERT_TRUE(core->prefs_writes.wait_written(std::chrono::seconds(10)));
    // The GUI is told what went wrong, and so is app.log.
    const std::optional<UiEvent> told = receiver.try_recv();
    ASSERT_TRUE(told.has_value());
    const auto* written = std::get_if<ui_event::PrefsWritten>(&*told);
    ASSERT_NE(written, nullptr);
    ASSERT_FALSE(written->error.empty());
    const std::string log = read_file(root_ / "cache" / "Logs" / "app.log");
    EXPECT_NE(log.find(" couldn't save the preferences: " + written->error + "\n"), std::string::npos) << log;
}

// With no thread to write on, the thread that changes a preference writes, logs and tells the GUI,
// all after letting the preferences' lock go: the GUI reads the preferences meanwhile, and another
// thread's change goes on while that report is still under way.
TEST_F(CoreFixture, PreferenceWritesRunOutsideThePreferencesLock) {
    auto [sender, receiver] = make_ui_event_channel();
    auto core = std::make_shared<Core>(data_dir(), EngineClient{}, Prefs{}, std::move(sender), false, std::nullopt,
                                       [](std::function<void()>) { return false; });
    // The report's repaint: the first one is held until let go, as a slow one would be; each looks
    // from another thread whether the preferences can be read meanwhile.
    std::mutex mutex;
    std::condition_variable cv;
    bool let_go = false;
    int reports = 0;
    std::vector<bool> read_meanwhile;
    std::vector<std::thread> readers;
    set_repaint_request(*core, [&] {
        auto read = std::make_shared<std::promise<void>>();
        std::future<void> done = read->get_future();
        {
            std::lock_guard lock(mutex);
            readers.emplace_back([&core, read] {
                (void)current_prefs(*core);
                read->set_value();
            });
        }
        const bool free = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        std::unique_lock lock(mutex);
        read_meanwhile.push_back(free);
        if (++reports == 1) cv.wait(lock, [&] { return let_go; });
    });

    std::thread first([&] { change_prefs(*core, [](Prefs& p) { p.placement = Placement::Center; }); });
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return reports == 1; }))
            << "the first change was never reported";
    }
    // A second change while the first one's report waits: it returns at once, its write left to the
    // writer that runs.
    auto second = std::async(std::launch::async,
                             [&] { change_prefs(*core, [](Prefs& p) { p.paste_after = false; }); });
    const bool second_returned = second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    {
        std::lock_guard lock(mutex);
        let_go = true;
    }
    cv.notify_all();
    first.join();
    second.wait();
    for (auto& reader : readers) reader.join();

    EXPECT_TRUE(second_returned) << "a change waited for another change's write";
    ASSERT_FALSE(read_meanwhile.empty());
    EXPECT_EQ(read_meanwhile, std::vector<bool>(read_meanwhile.size(), true))
        << "the preferences' lock was held while a write was told";
    ASSERT_TRUE(core->prefs_writes.wait_written(std::chrono::seconds(10)));
    // Both changes are in the file, written in their order.
    const Prefs saved = load_prefs(data_dir());
    EXPECT_EQ(saved.placement, Placement::Center);
    EXPECT_FALSE(saved.paste_after);
    int told = 0;
    while (auto event = receiver.try_recv()) told += std::holds_alternative<ui_event::PrefsWritten>(*event) ? 1 : 0;
    EXPECT_GE(told, 1);
}

TEST_F(CoreFixture, SnapshotModeWritesNoPreferences) {
    auto core = make_core(true);
    change_prefs(*core, [](Prefs& p) { p.quick_paste = false; });
    EXPECT_TRUE(core->prefs_writes.wait_written(std::chrono::seconds(0))) << "nothing is asked for";
    EXPECT_FALSE(current_prefs(*core).quick_paste);
    EXPECT_FALSE(fs::exists(data_dir() / "windows-settings.json"));
}

TEST_F(CoreFixture, ViewUnderItsLock) {
    auto core = make_core();
    std::thread([&] { set_view(*core, View::Settings); }).join();
    EXPECT_EQ(current_view(*core), View::Settings);
    EXPECT_EQ(static_cast<int>(View::Preview), 4);
}

}  // namespace
}  // namespace tavrin
