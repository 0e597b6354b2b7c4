// The Settings view of the main window: the page header, one scrolling page of six framed
// sections, and the handling of what the shell's shortcut recorder reports. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "gui/settings/settings_platform.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/widgets/widget_text.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

// SettingsShown and snapshot shots: the engine settings and the sign-in state anew. What went wrong
// on an earlier visit leaves the error line (but a lost save, still true); a failure to read the
// engine settings takes it.
void refresh_settings_state(SettingsState& state, Core& core, const SettingsPlatform& platform);

// What the Settings view reads each frame: the theme, the shared state whose preferences it shows
// and saves, and the system services it asks.
struct SettingsInput {
    Theme theme;
    Core& core;
    const SettingsPlatform& platform;
};

// What the view leaves to the App: Dismiss hides the window.
enum class SettingsAction : std::uint8_t { Dismiss };

// The whole view: the "Settings" header, then the page in its scroll area. Answers Dismiss for
// the header's close button and for Esc while no shortcut is being recorded.
std::optional<SettingsAction> draw_settings_view(SettingsState& state, const SettingsInput& input);

// The page's scroll area and the page inside it.
void show_settings_view(const Theme& theme, Core& core, SettingsState& state, const SettingsPlatform& platform);
void draw_settings_page(const Theme& theme, Core& core, SettingsState& state, const SettingsPlatform& platform);

// One warning line (glyph and wrapped message) across the width up to `right` (screen x; 0: the
// window's content edge).
void show_warning_line(const Theme& theme, std::string_view text, float right = 0);

// What the shortcut recorder's UiEvent ShortcutKey means for the page (stores, clears or keeps the shortcut).
void handle_shortcut_key(SettingsState& state, Core& core, const SettingsPlatform& platform,
                         const ui_event::ShortcutKey& key);

// Ends a running recording without a change (the view left Settings, the window was dismissed).
void end_shortcut_recording(SettingsState& state, const Core& core, const SettingsPlatform& platform);

// Writes the shortcut of a shortcut recorder target (0 show history, 1 screenshot, 2 record; 3 nothing)
// and saves; a failed save stands on the page's error line.
void store_shortcut(Core& core, SettingsState& state, std::uint8_t target, std::optional<Shortcut> shortcut);

}  // namespace tavrin::gui
