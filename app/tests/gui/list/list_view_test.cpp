// The history list driven headless: keys, typing, clicks and the item menu against a real engine
// on its test pasteboard; the returned actions and the list state are what is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/list/list_draw.hpp"
#include "gui/list/list_model.hpp"
#include "gui/widgets/focus.hpp"
#include "support/app_core.hpp"
#include "support/gui_harness.hpp"

namespace tavrin::gui {
namespace {

namespace fs = std::filesystem;
using testing::Gui;
using testing::row_centre;

// What the App does with the events a frame drains, as the App does it.
void drain(ListState& state, const EngineClient& engine, const std::vector<UiEvent>& events) {
    ListEvents pending;
    for (const UiEvent& e : events) take_list_event(state, pending, e);
    finish_list_events(state, pending, engine);
}

class ListView : public ::testing::Test {
protected:
    void SetUp() override {
        auto client = testing::start_fixture_engine(dir_.path());
        ASSERT_TRUE(client.ok()) << client.error();
        engine_ = std::move(client).value();
        gui_.engine = &engine_;
        input_.now_ms = 1'700'000'000'000;
    }
    void TearDown() override {
        engine_.engine.reset();
    }
    void copy(const std::string& text) {
        auto added = fixture_copy_and_poll(engine_, "Notes", {}, text, std::nullopt);
        ASSERT_TRUE(added.ok()) << added.error();
    }
    // The list shown as the App shows it: ListShown reloads the items, then opens the list.
    void show() { drain(state_, engine_, {ui_event::ListShown{}}); }
    // Copies the texts (the last one ends up first) and shows the list.
    void open_with(std::initializer_list<const char*> texts) {
        for (const char* t : texts) copy(t);
        show();
        ASSERT_FALSE(state_.error) << *state_.error;
        gui_.frame(state_, input_);
        gui_.frame(state_, input_);
    }
    std::string id_of(std::size_t index) const { return state_.items.at(index).id; }
    std::string selected_preview() const {
        for (const ClipItem& i : state_.items) {
            if (state_.selected && i.id == *state_.selected) return i.preview;
        }
        return "<none>";
    }

    testing::ScratchDir dir_{"list-view"};
    EngineClient engine_;
    ListState state_;
    ListInput input_;
    Gui gui_;
};

TEST_F(ListView, DownDownEnterChoosesTheThirdItem) {
    open_with({"c", "b", "a"});
    EXPECT_FALSE(gui_.key(state_, input_, kVkDown));
    EXPECT_FALSE(gui_.key(state_, input_, kVkDown));
    EXPECT_EQ(selected_preview(), "c");
    const auto action = gui_.key(state_, input_, kVkReturn);
    ASSERT_TRUE(action);
    EXPECT_EQ(*action, ListAction(list_action::Choose{id_of(2), false, true}));
}

TEST_F(ListView, TypingFiltersAndCtrlDigitFollowsTheMatches) {
    open_with({"alpha one", "beta two", "alpha three"});
    EXPECT_TRUE(gui_.search_active());
    gui_.type(state_, input_, "alpha");
    EXPECT_EQ(state_.query, "alpha");
    gui_.frame(state_, input_);
    const auto action = gui_.key(state_, input_, '2', true);
    ASSERT_TRUE(action);
    const auto& choose = std::get<list_action::Choose>(*action);
    EXPECT_EQ(choose.id, id_of(2));  // "alpha one", the second match
    EXPECT_EQ(state_.query, "alpha") << "Ctrl+2 must not reach the search field";
}

TEST_F(ListView, EscEmptiesTheSearchThenDismisses) {
    open_with({"x", "y"});
    gui_.type(state_, input_, "y");
    EXPECT_FALSE(gui_.key(state_, input_, kVkEscape));
    EXPECT_EQ(state_.query, "");
    gui_.frame(state_, input_);
    EXPECT_TRUE(gui_.search_active());
    gui_.type(state_, input_, "q");
    EXPECT_EQ(state_.query, "q") << "the field must take typing again after Esc emptied it";
    EXPECT_FALSE(gui_.key(state_, input_, kVkEscape));
    const auto action = gui_.key(state_, input_, kVkEscape);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<list_action::Dismiss>(*action));
}

TEST_F(ListView, CtrlPPinsAndCtrlDeleteDeletesTheSelectedItem) {
    open_with({"one", "two", "three"});
    EXPECT_FALSE(gui_.key(state_, input_, kVkDown));
    const std::string second = *state_.selected;
    EXPECT_EQ(gui_.key(state_, input_, 'P', true), ListAction(list_action::Pin{second, true}));
    ASSERT_FALSE(state_.error) << *state_.error;
    EXPECT_TRUE(state_.items.front().pinned);
    EXPECT_EQ(state_.items.front().id, second);
    EXPECT_EQ(*state_.selected, second) << "the selection stays on the pinned item";
    EXPECT_EQ(state_.query, "") << "Ctrl+P must not type into the search";

    const std::string after = id_of(1);
    EXPECT_EQ(gui_.key(state_, input_, kVkDelete, true), ListAction(list_action::Delete{second, after}));
    ASSERT_FALSE(state_.error) << *state_.error;
    EXPECT_EQ(state_.items.size(), 2u);
    for (const ClipItem& i : state_.items) EXPECT_NE(i.id, second);
    EXPECT_EQ(*state_.selected, state_.items.front().id) << "the row after the deleted one";
}

TEST_F(ListView, AFailedPinStaysOnTheErrorLine) {
    open_with({"real"});
    ClipItem gone;
    gone.id = "no-such-item";
    gone.kind = "text";
    gone.preview = "gone";
    state_.items.insert(state_.items.begin(), gone);
    state_.selected = gone.id;
    gui_.frame(state_, input_);
    EXPECT_EQ(gui_.key(state_, input_, 'P', true), ListAction(list_action::Pin{gone.id, true}));
    ASSERT_EQ(state_.problems.size(), 1u) << "the reload after the pin must not wipe its error";
    EXPECT_FALSE(state_.problems[0].text.empty());
    EXPECT_EQ(state_.items.size(), 1u) << "the reload itself happened";
    gui_.frame(state_, input_);
    EXPECT_EQ(state_.problems.size(), 1u);
}

TEST_F(ListView, AFailedDeleteStaysOnTheErrorLine) {
    open_with({"real"});
    ClipItem gone;
    gone.id = "no-such-item";
    gone.kind = "text";
    gone.preview = "gone";
    state_.items.push_back(gone);
    state_.selected = gone.id;
    gui_.frame(state_, input_);
    const std::string before = id_of(0);
    EXPECT_EQ(gui_.key(state_, input_, kVkDelete, true), ListAction(list_action::Delete{gone.id, before}));
    ASSERT_EQ(state_.problems.size(), 1u);
}

TEST_F(ListView, ClickOnARowChoosesIt) {
    open_with({"c", "b", "a"});
    const auto action = gui_.click(state_, input_, row_centre(1));
    ASSERT_TRUE(action);
    EXPECT_EQ(*action, ListAction(list_action::Choose{id_of(1), false, true}));
}

TEST_F(ListView, KeysDoNotActWhileTheItemMenuIsOpenAndEscClosesIt) {
    open_with({"c", "b", "a"});
    EXPECT_FALSE(gui_.click(state_, input_, row_centre(2), 1));
    gui_.frame(state_, input_);
    ASSERT_EQ(state_.menu_item, id_of(2));
    const std::string selected = *state_.selected;
    EXPECT_FALSE(gui_.key(state_, input_, kVkDown));
    EXPECT_EQ(*state_.selected, selected) << "Down moved the list under the menu";
    EXPECT_FALSE(gui_.key(state_, input_, kVkEscape));
    gui_.frame(state_, input_);
    EXPECT_FALSE(state_.menu_item) << "Esc closes the menu";
    gui_.frame(state_, input_);
    EXPECT_TRUE(gui_.search_active()) << "the search field has the focus back";
}

TEST_F(ListView, EnterPicksTheHighlightedMenuEntryNotTheList) {
    open_with({"c", "b", "a"});
    gui_.click(state_, input_, row_centre(2), 1);
    gui_.frame(state_, input_);
    EXPECT_FALSE(gui_.key(state_, input_, kVkDown));  // highlights "Paste"
    EXPECT_FALSE(gui_.key(state_, input_, kVkDown));  // "Paste as Plain Text" is off: "Copy Only"
    const auto action = gui_.key(state_, input_, kVkReturn);
    ASSERT_TRUE(action);
    EXPECT_EQ(*action, ListAction(list_action::Choose{id_of(2), false, false}));
}

TEST_F(ListView, DeletingFromAnotherRowsMenuKeepsTheSelection) {
    open_with({"d", "c", "b", "a"});
    gui_.key(state_, input_, kVkDown);
    const std::string selected = *state_.selected;  // "b", row 1
    ASSERT_EQ(selected, id_of(1));
    const std::string victim = id_of(3);
    gui_.click(state_, input_, row_centre(3), 1);
    gui_.frame(state_, input_);
    ASSERT_EQ(state_.menu_item, victim);
    // The menu: Paste, Paste as Plain Text (off), Copy Only, Pin, Delete: the fourth enabled entry.
    for (int i = 0; i < 4; ++i) gui_.key(state_, input_, kVkDown);
    const std::string after_selected = id_of(2);
    EXPECT_EQ(gui_.key(state_, input_, kVkReturn), ListAction(list_action::Delete{victim, after_selected}));
    ASSERT_FALSE(state_.error) << *state_.error;
    EXPECT_EQ(state_.items.size(), 3u);
    EXPECT_EQ(*state_.selected, selected);
}

TEST_F(ListView, ScrollsTheSelectedRowIntoViewAndBuildsOnlyVisibleRows) {
    for (int i = 0; i < 40; ++i) copy("item " + std::to_string(i));
    show();
    gui_.frame(state_, input_);
    gui_.frame(state_, input_);
    for (int i = 0; i < 20; ++i) gui_.key(state_, input_, kVkDown);
    EXPECT_EQ(*state_.selected, id_of(20));
    EXPECT_GT(state_.rows_scroll_y, 20 * 58.0f - 540);
    const auto action = gui_.key(state_, input_, kVkReturn);
    ASSERT_TRUE(action);
    EXPECT_EQ(std::get<list_action::Choose>(*action).id, id_of(20));
}

}  // namespace
}  // namespace tavrin::gui

namespace tavrin::gui {
namespace {

std::vector<ClipItem> many_items(int n, int pinned) {
    std::vector<ClipItem> items;
    for (int i = 0; i < n; ++i) {
        ClipItem c;
        c.id = "id" + std::to_string(i);
        c.kind = "text";
        c.preview = "item number " + std::to_string(i);
        c.chars = c.preview.size();
        c.pinned = i < pinned;
        items.push_back(std::move(c));
    }
    return items;
}

TEST(ListViewRows, OnlyRowsInViewAreBuiltAmong1050) {
    testing::Gui gui;
    ListState state;
    state.items = many_items(1050, 3);
    ListInput input;
    gui.frame(state, input);
    gui.frame(state, input);
    EXPECT_GT(state.rows_built, 3u);
    EXPECT_LT(state.rows_built, 20u);
    // The end of the list: the last row is selected, scrolled to and built.
    gui.key(state, input, kVkEnd, true);
    gui.frame(state, input);
    EXPECT_EQ(*state.selected, "id1049");
    EXPECT_LT(state.rows_built, 20u);
    EXPECT_GT(state.rows_scroll_y, 1000 * 58.0f);
    const auto action = gui.key(state, input, kVkReturn);
    ASSERT_TRUE(action);
    EXPECT_EQ(std::get<list_action::Choose>(*action).id, "id1049");
}

TEST(ListViewRows, TheContextMenuKeyOpensTheSelectedRowsMenuAndEnterPicksItsFirstEntry) {
    testing::Gui gui;
    ListState state;
    state.items = many_items(3, 0);
    ListInput input;
    input.prefs.paste_after = false;
    gui.frame(state, input);
    gui.key(state, input, kVkDown);
    gui.key(state, input, kVkApps);
    gui.frame(state, input);
    ASSERT_EQ(state.menu_item, "id1");
    const auto action = gui.key(state, input, kVkReturn);
    ASSERT_TRUE(action);
    EXPECT_EQ(*action, ListAction(list_action::Choose{"id1", false, false}));
}

TEST(ListViewRows, WithoutAnEnginePinReportsAnError) {
    testing::Gui gui;
    ListState state;
    state.items = many_items(2, 0);
    ListInput input;
    gui.frame(state, input);
    const auto action = gui.key(state, input, 'P', true);
    ASSERT_TRUE(action);
    EXPECT_TRUE(std::holds_alternative<list_action::Pin>(*action)) << "the App sends it to no engine";
    ASSERT_EQ(state.problems.size(), 1u);
    EXPECT_EQ(state.items.size(), 2u);
}

}  // namespace
}  // namespace tavrin::gui

namespace tavrin::gui {
namespace {

TEST(ListViewRows, BackToTheFirstRowShowsItsHeadingAgain) {
    testing::Gui gui;
    ListState state;
    state.items = many_items(60, 2);
    ListInput input;
    gui.frame(state, input);
    gui.key(state, input, kVkEnd, true);
    gui.frame(state, input);
    ASSERT_GT(state.rows_scroll_y, 0.0f);
    gui.key(state, input, kVkHome, true);
    gui.frame(state, input);
    EXPECT_EQ(*state.selected, "id0");
    EXPECT_EQ(state.rows_scroll_y, 0.0f) << "the \"Pinned\" heading above the first row must show";
    // Up into the first recent row from below shows its "Recent" heading too.
    for (int i = 0; i < 12; ++i) gui.key(state, input, kVkDown);
    for (int i = 0; i < 10; ++i) gui.key(state, input, kVkUp);
    gui.frame(state, input);
    EXPECT_EQ(*state.selected, "id2");
    const float heading_top = row_top(row_headings(visible_items(state), ""), 2, 6) - kHeadingHeight - 6;
    EXPECT_LE(state.rows_scroll_y, heading_top);
}

}  // namespace
}  // namespace tavrin::gui

namespace tavrin::gui {
namespace {

TEST_F(ListView, DeletingTheLastRowSelectsTheOneBeforeAndTheOnlyRowLeavesNothing) {
    open_with({"b", "a"});
    gui_.key(state_, input_, kVkEnd, true);
    const std::string before_last = id_of(0);
    gui_.key(state_, input_, kVkDelete, true);
    ASSERT_FALSE(state_.error) << *state_.error;
    EXPECT_EQ(state_.selected, before_last);
    gui_.key(state_, input_, kVkDelete, true);
    ASSERT_FALSE(state_.error) << *state_.error;
    EXPECT_TRUE(state_.items.empty());
    EXPECT_FALSE(state_.selected);
    gui_.frame(state_, input_);
    EXPECT_FALSE(state_.selected);
    EXPECT_EQ(state_.rows_built, 0u);
}

TEST_F(ListView, EnterWithNothingVisibleReachesTheSearchField) {
    open_with({"apple"});
    gui_.type(state_, input_, "zzz");
    gui_.frame(state_, input_);
    EXPECT_FALSE(gui_.key(state_, input_, kVkReturn));
    EXPECT_FALSE(gui_.key(state_, input_, 'P', true));
    EXPECT_EQ(state_.query, "zzz");
    EXPECT_EQ(footer_text(state_, 0).text, "0 of 1");
}

// The settings button from the keyboard: Tab takes the focus there from the search field (which
// lets go of the keys), Enter and Space open Settings instead of choosing an item, and Tab or
// Shift+Tab bring the typing back to the field.
TEST_F(ListView, TabReachesTheSettingsButtonAndBringsTheTypingBack) {
    KeyFocus focus;
    input_.focus = &focus;
    open_with({"b", "a"});
    ASSERT_TRUE(gui_.search_active());
    for (const int open_key : {kVkReturn, kVkSpace}) {
        EXPECT_FALSE(gui_.key(state_, input_, kVkTab)) << open_key;
        gui_.frame(state_, input_);
        EXPECT_FALSE(gui_.search_active()) << "the field lets go while the button has the focus";
        const auto action = gui_.key(state_, input_, open_key);
        ASSERT_TRUE(action) << open_key;
        EXPECT_EQ(*action, ListAction(list_action::OpenSettings{})) << open_key;
        // Shift+Tab (then Tab) goes back to the field, where typing searches again.
        gui_.key(state_, input_, kVkTab, false, false, open_key == kVkSpace);
        gui_.frame(state_, input_);
        EXPECT_TRUE(gui_.search_active()) << open_key;
    }
    gui_.type(state_, input_, "a");
    EXPECT_EQ(state_.query, "a");
    gui_.frame(state_, input_);
    // And Enter chooses the selected item, as before.
    const auto chosen = gui_.key(state_, input_, kVkReturn);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(std::holds_alternative<list_action::Choose>(*chosen));
}

// Where the footer's status text and key hint were painted: the boxes of their glyphs, found by
// colour in the footer's band at the bottom of the window.
struct FooterBoxes {
    std::optional<std::pair<ImVec2, ImVec2>> text;
    std::optional<std::pair<ImVec2, ImVec2>> hint;
};
FooterBoxes footer_boxes(const Palette& p, bool is_error) {
    FooterBoxes out;
    const ImGuiWindow* main = ImGui::FindWindowByName("##main");
    const float band_top = main->Pos.y + main->Size.y - 33;
    auto grow = [](std::optional<std::pair<ImVec2, ImVec2>>& box, ImVec2 v) {
        if (!box) box = std::make_pair(v, v);
        box->first = ImVec2(std::min(box->first.x, v.x), std::min(box->first.y, v.y));
        box->second = ImVec2(std::max(box->second.x, v.x), std::max(box->second.y, v.y));
    };
    for (const ImDrawVert& v : main->DrawList->VtxBuffer) {
        if (v.pos.y < band_top) continue;
        if (v.col == im_col(is_error ? p.warning : p.text_secondary)) grow(out.text, v.pos);
        if (v.col == im_col(p.text_hint)) grow(out.hint, v.pos);
    }
    return out;
}

TEST_F(ListView, TheFooterTextNeverRunsUnderTheKeyHint) {
    open_with({"apple"});
    const float width = gui_.io().DisplaySize.x;
    const struct {
        const char* what;
        std::optional<std::string> error;
        bool hint_shown;
    } cases[] = {
        {"the count beside the hint", std::nullopt, true},
        {"a short error beside the hint", std::string("Disk full."), true},
        {"a long error takes the footer", std::string("Couldn't read or write the history files: The process cannot "
                                                      "access the file because it is being used by another process."),
         false},
    };
    for (const auto& c : cases) {
        state_.error = c.error;
        gui_.frame(state_, input_);
        const FooterBoxes boxes = footer_boxes(*input_.palette, c.error.has_value());
        ASSERT_TRUE(boxes.text) << c.what;
        EXPECT_EQ(boxes.hint.has_value(), c.hint_shown) << c.what;
        if (boxes.hint) {
            EXPECT_LT(boxes.text->second.x + 16, boxes.hint->first.x) << c.what << ": they meet";
            EXPECT_LE(boxes.hint->second.x, width - 16) << c.what;
        }
        EXPECT_GE(boxes.text->first.x, 14) << c.what;
        EXPECT_LE(boxes.text->second.x, width - 16) << c.what << ": past the footer's end";
        EXPECT_LE(boxes.text->second.y, gui_.io().DisplaySize.y) << c.what;
    }
}

// The top and bottom of what the last frame painted in the warning colour (the footer's error lines).
std::pair<float, float> warning_text_span(const Palette& p) {
    const ImGuiWindow* main = ImGui::FindWindowByName("##main");
    float top = 1e9f, bottom = -1e9f;
    for (const ImDrawVert& v : main->DrawList->VtxBuffer) {
        if (v.col != im_col(p.warning)) continue;
        top = std::min(top, v.pos.y);
        bottom = std::max(bottom, v.pos.y);
    }
    return {top, bottom};
}

// Where the rows' scrolling area ends.
float rows_bottom() {
    const ImGuiWindow* main = ImGui::FindWindowByName("##main");
    for (const ImGuiWindow* child : main->DC.ChildWindows) {
        if (std::string_view(child->Name).find("##rows") != std::string_view::npos) return child->Pos.y + child->Size.y;
    }
    ADD_FAILURE() << "no rows";
    return 0;
}

// The footer's error lines, none when it shows the count.
std::vector<std::string> error_lines(const ListState& state) {
    const FooterText footer = footer_text(state, state.items.size());
    std::vector<std::string> lines;
    if (!footer.is_error) return lines;
    std::string_view rest = footer.text;
    while (true) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}
using Lines = std::vector<std::string>;

TEST_F(ListView, AnErrorThatArrivedWhileHiddenIsOnTheLineAtTheNextOpening) {
    open_with({"a"});
    // The window hid for a paste; the paste failed; the next copy and the next opening come after.
    copy("b");
    drain(state_, engine_,
          {ui_event::Error{"Couldn't paste: the item is gone"}, ui_event::HistoryChanged{}, ui_event::ListShown{}});
    EXPECT_EQ(error_lines(state_), Lines{"Couldn't paste: the item is gone"})
        << "the opening's reload must not wipe an error the user hasn't seen";
    EXPECT_EQ(state_.items.size(), 2u) << "the reload itself happened";
    EXPECT_EQ(footer_text(state_, 2).text, "Couldn't paste: the item is gone");

    // Frames of a window that isn't on screen don't count as seen.
    input_.on_screen = false;
    gui_.frame(state_, input_);
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_EQ(error_lines(state_), Lines{"Couldn't paste: the item is gone"});

    // Once drawn on screen, the next good reload takes it away as before.
    input_.on_screen = true;
    gui_.frame(state_, input_);
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_TRUE(error_lines(state_).empty());
}

TEST_F(ListView, ErrorEventsInOrderAndAFailedReload) {
    open_with({"a"});
    struct Case {
        std::vector<UiEvent> events;
        Lines expected;
    } cases[] = {
        // A later report never hides an earlier one the user hasn't seen.
        {{ui_event::Error{"one"}, ui_event::Error{"two"}}, {"one", "two"}},
        {{ui_event::Error{"one"}, ui_event::Error{"two"}, ui_event::Error{"one"}}, {"two", "one"}},
        {{ui_event::Error{"one"}, ui_event::Error{""}}, {}},  // an empty text clears the reports
        {{ui_event::Error{"one"}, ui_event::ListShown{}, ui_event::HistoryChanged{}}, {"one"}},
        {{ui_event::ListShown{}, ui_event::Error{"after"}}, {"after"}},
    };
    for (const Case& c : cases) {
        report_error(state_, "");
        drain(state_, engine_, c.events);
        EXPECT_EQ(error_lines(state_), c.expected);
    }
    // A reload that fails is said beside an unseen report, and the report stays once seen while
    // reloads fail; the first good one takes both away.
    report_error(state_, "");
    report_error(state_, "the paste failed");
    auto engine = std::move(engine_.engine);
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_EQ(error_lines(state_), (Lines{"the paste failed", "The history isn't open"}));
    gui_.frame(state_, input_);
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_EQ(error_lines(state_), (Lines{"the paste failed", "The history isn't open"}));
    engine_.engine = std::move(engine);
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_TRUE(error_lines(state_).empty());
}

// Two problems at once (a damaged history.json and damaged preferences at a start; a copy that
// can't be saved and a failed paste): both stay on the line, the lasting one until it is over.
TEST_F(ListView, EveryProblemInForceStaysOnTheLineUntilItIsOver) {
    open_with({"a"});
    const std::string unsaved = "A copy is in the history but couldn't be saved: There is not enough space on the disk.";
    drain(state_, engine_,
          {ui_event::Error{"The history opened without its recent items: history.json was damaged and is kept as "
                           "history.damaged.json in C:\\Data."},
           ui_event::Error{"windows-settings.json was damaged, so every preference is back to its default."},
           ui_event::Error{unsaved, "save"}, ui_event::ListShown{}});
    ASSERT_EQ(error_lines(state_).size(), 3u);
    EXPECT_EQ(error_lines(state_)[2], unsaved);
    // A second failure of the same kind says it in the same line.
    drain(state_, engine_, {ui_event::Error{"A copy couldn't be saved: There is not enough space on the disk.", "save"}});
    ASSERT_EQ(error_lines(state_).size(), 3u);
    EXPECT_EQ(error_lines(state_)[2], "A copy couldn't be saved: There is not enough space on the disk.");

    // Drawn: the footer grows to hold every line, none cut, and the rows make room for it.
    const FooterPieces pieces =
        footer_pieces(ImGui::GetFont(), 12, footer_text(state_, 1).text, key_hint(true), gui_.io().DisplaySize.x, 12);
    EXPECT_FALSE(pieces.cut);
    EXPECT_GE(pieces.lines.size(), 4u);
    gui_.frame(state_, input_);
    const float line_height = measure_text(ImGui::GetFont(), 12, "").y;
    const auto [warning_top, warning_bottom] = warning_text_span(*input_.palette);
    EXPECT_GE(warning_bottom - warning_top, line_height * static_cast<float>(pieces.lines.size() - 1));
    EXPECT_LE(warning_bottom, gui_.io().DisplaySize.y);
    EXPECT_LE(rows_bottom(), warning_top) << "the rows end above the footer";

    // Seen, then a good reload: the reports go, the unsaved copy stays until the engine saves again.
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_EQ(error_lines(state_), Lines{"A copy couldn't be saved: There is not enough space on the disk."});
    drain(state_, engine_, {ui_event::Resolved{"change"}});
    EXPECT_EQ(error_lines(state_).size(), 1u) << "another kind's end leaves it";
    drain(state_, engine_, {ui_event::Resolved{"save"}});
    EXPECT_TRUE(error_lines(state_).empty());
    EXPECT_EQ(footer_text(state_, 1).text, "1 item");
}

// What the preferences hold against the user (a shortcut a clash left without its action) stands on
// the line as long as they hold it, beside the problems, through every reload.
TEST_F(ListView, AShortcutLeftWithoutItsActionStandsOnTheLine) {
    open_with({"a"});
    const std::string left = "Take screenshot has no shortcut: Win+Alt+V is already used for Show history.";
    state_.standing = {left};
    drain(state_, engine_, {ui_event::Error{"Couldn't paste"}, ui_event::ListShown{}});
    EXPECT_EQ(error_lines(state_), (Lines{"Couldn't paste", left}));
    gui_.frame(state_, input_);
    drain(state_, engine_, {ui_event::HistoryChanged{}});
    EXPECT_EQ(error_lines(state_), Lines{left});
    state_.standing.clear();
    EXPECT_EQ(footer_text(state_, 1).text, "1 item");
}

TEST_F(ListView, ManyChangesWhileHiddenCostOneReload) {
    for (int i = 0; i < 50; ++i) copy("item " + std::to_string(i));
    const std::uint64_t before = state_.items_generation;
    std::vector<UiEvent> events(500, ui_event::HistoryChanged{});
    events.push_back(ui_event::ListShown{});
    events.push_back(ui_event::HistoryChanged{});
    drain(state_, engine_, events);
    EXPECT_EQ(state_.items_generation, before + 1);
    ASSERT_EQ(state_.items.size(), 50u);
    EXPECT_EQ(state_.selected, id_of(0)) << "the opening comes after the reload";
    EXPECT_TRUE(state_.focus_search);
    drain(state_, engine_, {});
    EXPECT_EQ(state_.items_generation, before + 1) << "no event, no reload";
}

// settings.json was damaged: the stand-ins that replace it record nothing. The list says so on its
// line and in its empty state, and its button resumes recording, which keeps the stand-ins.
TEST(ListViewPause, TheLineSaysRecordingIsPausedAndItsButtonResumesIt) {
    testing::ScratchDir dir{"list-pause"};
    {
        std::ofstream damaged(dir.path() / "settings.json", std::ios::binary);
        damaged << R"({"max_items": 20, "paused": fal)";
    }
    auto client = testing::start_fixture_engine(dir.path());
    ASSERT_TRUE(client.ok()) << client.error();
    EngineClient engine = std::move(client).value();
    Gui gui;
    gui.engine = &engine;
    ListState state;
    ListInput input;
    input.now_ms = 1'700'000'000'000;
    drain(state, engine, {ui_event::ListShown{}});
    EXPECT_TRUE(state.paused);
    gui.frame(state, input);
    EXPECT_TRUE(footer_text(state, 0).text.starts_with(kPausedLine)) << footer_text(state, 0).text;
    auto added = fixture_copy_and_poll(engine, "Notes", {}, std::string("while paused"), std::nullopt);
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_FALSE(*added);

    // The button stands at the footer's right end: found from the bottom up, over the empty list.
    const float x = gui.io().DisplaySize.x - 12 - 20;
    std::optional<ListAction> resumed;
    for (float y = gui.io().DisplaySize.y - 2; y > gui.io().DisplaySize.y - 120 && !resumed; y -= 4) {
        resumed = gui.click(state, input, ImVec2(x, y));
    }
    ASSERT_EQ(resumed, ListAction(list_action::ResumeRecording{}));
    EXPECT_FALSE(state.paused);
    EXPECT_TRUE(state.problems.empty()) << state.problems.front().text;
    added = fixture_copy_and_poll(engine, "Notes", {}, std::string("recorded"), std::nullopt);
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_TRUE(*added);
    // The stand-ins are the user's own now, said in the file.
    std::ifstream file(dir.path() / "settings.json", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("\"max_items\": 1000"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"paused\": false"), std::string::npos) << saved;
    engine.engine.reset();
}

}  // namespace
}  // namespace tavrin::gui
