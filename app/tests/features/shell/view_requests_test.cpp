// What the shell asks of the main window, and the neighbours' answers it relies on.
#include <gtest/gtest.h>

#include <thread>

#include "features/shell/neighbour_services.hpp"
#include "features/shell/view_requests.hpp"
#include "support/app_core.hpp"

namespace tavrin {
namespace {

// Gives each test a fresh core together with the receiving end of its UI events, so a test can
// check both the state and what was announced.
class ShellCore : public ::testing::Test {
protected:
    // Draining empties the queue, so each call returns only what arrived since the one before.
    std::vector<UiEvent> events() { return rx_.drain(); }

    testing::CoreAndEvents app_ = testing::make_core(EngineClient{}, Prefs{}, std::filesystem::temp_directory_path());
    // `core_` and `rx_` are references into `app_`, so `app_` has to be declared before them:
    // members are initialised in the order of declaration.
    std::shared_ptr<Core>& core_ = app_.core;
    UiEventReceiver& rx_ = app_.events;
};

TEST_F(ShellCore, ShowHistoryRemembersThePasteTarget) {
    show_history_window(*core_, 0x1234);
    EXPECT_EQ(core_->target.load(), 0x1234u);
    EXPECT_EQ(current_view(*core_), View::List);
    EXPECT_EQ(events(), std::vector<UiEvent>{ui_event::ListShown{}});
}

TEST_F(ShellCore, AskingAgainForTheShownViewIsCountedAndAnnouncedAgain) {
    request_view(*core_, View::Settings);
    const std::uint64_t first = core_->view_requests.load();
    // The view doesn't change here, so comparing views would miss this request; only the counter
    // and the second event show it.
    request_view(*core_, View::Settings);
    EXPECT_EQ(current_view(*core_), View::Settings);
    EXPECT_GT(core_->view_requests.load(), first) << "the GUI must see the second request";
    EXPECT_EQ(events(), (std::vector<UiEvent>{ui_event::SettingsShown{}, ui_event::SettingsShown{}}));
}

TEST_F(ShellCore, ToggleHidesOnlyAVisibleList) {
    struct Case {
        View view;
        WindowId window;
        bool visible;
        View after;
        WindowId target;  // the new paste target when the list is shown
    };
    // Hiding needs all three: the list view, an existing window and that window on screen. In that
    // one case the paste target stays at 0; in the others the list is shown and 42 becomes the
    // target.
    const Case cases[] = {
        {View::List, 7, true, View::Hidden, 0},
        {View::List, 7, false, View::List, 42},     // list view but window off screen: shown again
        {View::List, 0, true, View::List, 42},      // no main window yet
        {View::Settings, 7, true, View::List, 42},  // another view shows the list instead
        {View::Hidden, 7, false, View::List, 42},
    };
    for (const Case& c : cases) {
        set_view(*core_, c.view);
        core_->window.store(c.window);
        core_->target.store(0);
        // Discards the events queued so far, so they don't pile up from case to case.
        events();
        toggle_history_window(*core_, 42, c.visible);
        EXPECT_EQ(current_view(*core_), c.after);
        EXPECT_EQ(core_->target.load(), c.target);
    }
}

TEST_F(ShellCore, StopRecordingWaitsForTheRecordingToFinish) {
    stop_recording_and_wait(*core_);  // none runs: returns at once
    RecordingHandle handle;
    core_->recording.set(handle);
    // The thread shares the two flags with `handle` and plays the recorder: it waits for the stop
    // request, then takes another 50 ms to finish. A function that returned right after asking for
    // the stop would find `finished` still false.
    std::thread recorder([stop = handle.stop, finished = handle.finished] {
        while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished->store(true);
    });
    stop_recording_and_wait(*core_);
    EXPECT_TRUE(handle.finished->load());
    recorder.join();
}

}  // namespace
}  // namespace tavrin
