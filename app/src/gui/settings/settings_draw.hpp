// Inside the Settings page: the values the page works out once per frame and hands to the
// sections and the row controls. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/settings/row_layout.hpp"
#include "gui/settings/settings_page.hpp"
#include "gui/settings/settings_platform.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/widgets/widget_text.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

struct PageFrame {
    const Core& core;
    SettingsState& state;
    const SettingsPlatform& platform;
    Theme theme;
    Prefs prefs;  // this frame's copy
    std::vector<ShortcutConflict> conflicts;
    std::vector<std::string> quick_warnings;
    float page_left = 0;  // screen x and width of the page
    float page_width = 0;
    const char* section = "";
    float content_left = 0;   // screen x of a group's content
    float content_right = 0;
    std::vector<ShortcutLeftWithout> left_without;  // actions a clash leaves without their shortcut
    std::optional<SettingsAction> chosen;  // what a row asked in this frame; the last one wins
};

// The lines under a shortcut row: `warnings` (its conflicts), then the sentence of each clash the
// row's action is in that leaves an action without its shortcut (for Quick: a clash of any digit).
std::vector<std::string> with_left_without(std::vector<std::string> warnings, const PageFrame& page,
                                           ShortcutActionKind kind);

using RowControl = std::function<void(PageFrame&, RowLayout&)>;

// One 44-point row: the label at the left, the control placed from the right edge. The row's error
// line (`error_row`, the row's key of SettingsState's errors) stands under it, where the user who
// acted on the row sees it.
void draw_setting_row(PageFrame& page, std::string_view label, const RowControl& control,
                      std::string_view error_row = {});
// A 1-point separator at the layout cursor, taking no room.
void draw_row_separator(PageFrame& page);
void show_row_warnings(PageFrame& page, const std::vector<std::string>& messages);
// A line of help under a row, inside its group: why the row's control can't be used, say.
void show_row_note(PageFrame& page, std::string_view text);
// Help text from `left` to `right` (screen x), wrapped inside them, with `space_below` under it.
void show_note(PageFrame& page, float left, float right, float space_below, std::string_view text);

// A row asks for its preference to change (the App saves it; a failed save stands on the error
// line), and for what goes with the change.
void apply_prefs(PageFrame& page, std::function<void(Prefs&)> change);
void also_register_shortcuts(PageFrame& page);
void also_play_shutter_sound(PageFrame& page);

// The sections (settings_sections.cpp).
void draw_history_section(PageFrame& page);
void draw_shortcuts_section(PageFrame& page);
void draw_pasting_section(PageFrame& page);
void draw_screenshots_section(PageFrame& page);
void draw_recordings_section(PageFrame& page);
void draw_general_section(PageFrame& page);
// The help lines, hints and status below group `section` (0 History .. 5 General).
void draw_lines_below(PageFrame& page, int section);

// The row controls (settings_controls.cpp, shortcut_controls.cpp, folder_controls.cpp).
void edit_max_items(PageFrame& page, RowLayout& row);
void toggle_keep_all(PageFrame& page, RowLayout& row);
void toggle_skip_concealed(PageFrame& page, RowLayout& row);
void request_clear_history(PageFrame& page, RowLayout& row);
// The button that keeps the history settings standing in for the user's as the user's own.
void keep_stand_in_settings(PageFrame& page, RowLayout& row, std::string_view button);
// A switch on one preference; `extra` runs after the apply step with the new value.
void pref_toggle(PageFrame& page, RowLayout& row, std::string_view id, bool current,
                 const std::function<void(Prefs&, bool)>& write, const std::function<void(bool)>& extra = {});
// A segmented choice; `write` stores the picked option's index.
void pref_choice(PageFrame& page, RowLayout& row, std::string_view id, std::span<const std::string_view> options,
                 int selected, const std::function<void(Prefs&, int)>& write);
// The thumbnail-time dropdown: (changed, seconds).
std::pair<bool, std::uint32_t> choose_delay(PageFrame& page, RowLayout& row, std::string_view id,
                                            std::uint32_t stored);
void edit_shortcut(PageFrame& page, RowLayout& row, std::uint8_t target, const std::optional<Shortcut>& current);
void pick_quick_paste_mods(PageFrame& page, RowLayout& row);
void edit_folder(PageFrame& page, RowLayout& row, const std::string& shown, bool screenshots);
void toggle_open_at_sign_in(PageFrame& page, RowLayout& row);
void show_version_and_update(PageFrame& page, RowLayout& row);

}  // namespace tavrin::gui
