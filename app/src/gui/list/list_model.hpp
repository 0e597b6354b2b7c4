// The history list's rules apart from drawing: visible items and the selection rule, the key
// bindings, the footer and empty-state texts, headings and badges, and the engine actions with
// their reload. Pure functions except the last group. GUI thread in practice; no ImGui.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/list/list_view.hpp"
#include "state/shared/ui_event.hpp"

namespace tavrin::gui {

// The items `filter_items` keeps for the query, in list order.
std::vector<const ClipItem*> visible_items(const ListState& state);

// Applies the selection rule (first visible item when the selection names none of them, none
// when nothing is visible) and returns the selected index among the visible items.
std::optional<std::size_t> select_visible(ListState& state, std::span<const ClipItem* const> visible);

// ---- Keys ---------------------------------------------------------------------------------

// The presses of one frame (Windows virtual-key codes) and the modifiers held.
struct KeyFrame {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    std::vector<int> pressed;  // Down and Up include their auto-repeats
    bool has(int vk) const;
};

struct KeyOutcome {
    std::optional<ListAction> action;
    std::optional<std::size_t> select;  // new selected index among the visible items
    bool scroll_to_selected = false;
    bool clear_query = false;
    std::vector<int> taken;  // presses hidden from the widgets
};

// The list's bindings, tried in their fixed order from the selection found at the frame's start.
KeyOutcome list_keys(const KeyFrame& keys, std::span<const ClipItem* const> visible,
                     std::optional<std::size_t> selected, bool query_empty, bool paste_after);

// The item menu's keys: Esc closes it, Up and Down move the highlight over `count` entries
// (-1: none highlighted), Enter picks the highlighted entry.
struct MenuKeyOutcome {
    bool close = false;
    int highlight = -1;
    bool pick = false;
    std::vector<int> taken;
};
MenuKeyOutcome menu_keys(const KeyFrame& keys, int highlight, int count);

// Opens the selected row's menu from the keyboard: the context-menu key or Shift+F10.
bool opens_menu(const KeyFrame& keys);

// ---- Texts and row marks ------------------------------------------------------------------

// "Search the history" etc. live in the view; these are the texts that depend on the data. An
// error text holds every problem the line shows, one a line ("\n" between them).
struct FooterText {
    std::string text;
    bool is_error = false;
};
FooterText footer_text(const ListState& state, std::size_t visible_count);
// The line's first problem while recording is paused (ListState::paused); the footer's button
// that ends it.
inline constexpr std::string_view kPausedLine =
    "Recording is paused: your history settings couldn\u2019t be read. Resume Recording keeps the ones standing in "
    "for them (shown in Settings) as yours.";
inline constexpr std::string_view kResumeButton = "Resume Recording";
std::string_view key_hint(bool paste_after);

struct EmptyState {
    char32_t glyph = 0;
    std::string_view title;
    std::string_view line;
};
EmptyState empty_state(bool history_empty, bool paused = false);

enum class Heading : std::uint8_t { None, Pinned, Recent };
// The heading drawn before each visible row (headings only while the query is blank).
std::vector<Heading> row_headings(std::span<const ClipItem* const> visible, std::string_view query);

// "1".."9" for the first nine rows with quick paste on, else empty.
std::string badge_text(std::size_t row, bool quick_paste);

// The item menu's entries, top to bottom (the separator is not an entry).
struct MenuEntry {
    char32_t glyph = 0;
    std::string_view label;
    bool enabled = true;
    ListAction action;
};
std::vector<MenuEntry> item_menu_entries(const ClipItem& item, bool paste_after);
// Entries after which the separator line is drawn (the copying ones end there).
std::size_t menu_separator_after(const std::vector<MenuEntry>& entries);

// ---- Events -------------------------------------------------------------------------------

// The list's share of the UiEvents one frame drains, taken in their order: error texts go on the
// line at once; the reloads that HistoryChanged and ListShown ask for are folded, so that a burst
// of copies made while the window was hidden costs one reload, not one each.
struct ListEvents {
    bool reload = false;
    bool opened = false;  // ListShown: the list is prepared for an opening after the reload
};
void take_list_event(ListState& state, ListEvents& pending, const UiEvent& event);
// After the frame's last event: the one reload, then the opening.
void finish_list_events(ListState& state, const ListEvents& pending, const EngineClient& engine);

// ---- Engine actions -----------------------------------------------------------------------

// The row after the selected one among `visible`, else the one before; none without a selection.
std::optional<std::string> neighbour_of_selected(std::span<const ClipItem* const> visible,
                                                 std::optional<std::size_t> selected);

// Pin, unpin, delete or resume recording through the engine (null: they fail), then reload; any
// other action is left alone. A failure of the action stays on the error line even though the reload succeeds.
// After a delete the selection stays on its item when that still exists, else moves to the
// action's neighbour.
void perform_engine_action(ListState& state, const ListAction& action, const EngineClient* engine);

}  // namespace tavrin::gui
