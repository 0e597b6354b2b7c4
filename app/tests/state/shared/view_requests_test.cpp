// What a thread asks of the main window through Core.
#include <gtest/gtest.h>

#include <thread>

#include "state/shared/view_requests.hpp"
#include "support/app_core.hpp"

namespace tavrin {
namespace {

class ViewRequests : public ::testing::Test {
protected:
    std::vector<UiEvent> events() { return rx_.drain(); }

    testing::CoreAndEvents app_ = testing::make_core(EngineClient{}, Prefs{}, std::filesystem::temp_directory_path());
    std::shared_ptr<Core>& core_ = app_.core;
    UiEventReceiver& rx_ = app_.events;
};

TEST_F(ViewRequests, ShowHistoryRemembersThePasteTarget) {
    show_history_window(*core_, 0x1234);
    EXPECT_EQ(core_->target.load(), 0x1234u);
    EXPECT_EQ(current_view(*core_), View::List);
    EXPECT_EQ(events(), std::vector<UiEvent>{ui_event::ListShown{}});
}

TEST_F(ViewRequests, AskingAgainForTheShownViewIsCountedAndAnnouncedAgain) {
    request_view(*core_, View::Settings);
    const std::uint64_t first = core_->view_requests.load();
    request_view(*core_, View::Settings);
    EXPECT_EQ(current_view(*core_), View::Settings);
    EXPECT_GT(core_->view_requests.load(), first) << "the GUI must see the second request";
    EXPECT_EQ(events(), (std::vector<UiEvent>{ui_event::SettingsShown{}, ui_event::SettingsShown{}}));
}

TEST_F(ViewRequests, ToggleHidesOnlyAVisibleList) {
    struct Case {
        View view;
        WindowId window;
        bool visible;
        View after;
        WindowId target;  // the new paste target when the list is shown
    };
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
        events();
        toggle_history_window(*core_, 42, c.visible);
        EXPECT_EQ(current_view(*core_), c.after);
        EXPECT_EQ(core_->target.load(), c.target);
    }
}

}  // namespace
}  // namespace tavrin
