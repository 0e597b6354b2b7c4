// The Settings view of the main window: the page header, one scrolling page of six framed
// sections, what its rows ask and how the App carries that out, and the handling of what the
// shell's shortcut recorder reports. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>
#include <variant>

#include "base/json.hpp"
#include "gui/settings/settings_platform.hpp"
#include "gui/settings/settings_state.hpp"
#include "gui/widgets/widget_text.hpp"
#include "state/shared/core.hpp"

namespace tavrin::gui {

// SettingsShown and snapshot shots: the engine settings and the sign-in state anew. What went wrong
// on an earlier visit leaves the error line (but a lost save, still true); a failure to read the
// engine settings takes it.
void refresh_settings_state(SettingsState& state, Core& core, const SettingsPlatform& platform);

// What the Settings view reads each frame: the theme, the shared state whose preferences, refused
// shortcuts and update state it shows, and what it asks of the system to show them (the default
// folders, the modifiers the shortcut recorder sees held).
struct SettingsInput {
    Theme theme;
    const Core& core;
    const SettingsPlatform& platform;
};

// What a row asks; the App carries it out with carry_out_settings_action.
namespace settings_action {
struct Dismiss {};  // the header's close button, or Esc while no shortcut is being recorded
// The preferences changed and saved; then, when asked, the shell registers the shortcuts anew
// and the shutter sounds (the sound was just switched on).
struct ChangePrefs {
    std::function<void(Prefs&)> change;
    bool register_shortcuts = false;
    bool play_shutter_sound = false;
};
struct ChangeEngineSetting {  // "settings.set" with one setting
    std::string key;
    json::Value value;
};
// "Items to remember" lowered from `from` to `to`: the items it would remove are told first, and the
// engine is asked only once the user agreed.
struct FewerItems {
    std::uint64_t to = 0;
    std::uint64_t from = 0;
};
// "settings.set" with no change: the history settings shown, which stand in for the user's, are
// saved as the user's own, and a pause they brought ends.
struct KeepEngineSettings {};
struct ClearHistory {};           // the shell asks and clears
struct StartShortcutRecorder {};  // the shell's hook records the next keys
struct EndShortcutRecording {};   // without a change
struct ChooseFolder {             // the folder chooser from the folder shown; the choice is saved
    bool screenshots = true;
    std::string shown;
};
struct OpenFolder {  // in File Explorer, made first when missing
    bool screenshots = true;
    std::string shown;
};
struct SetSignIn {  // the Run value written or removed
    bool on = false;
};
struct InstallUpdate {};
struct CheckUpdatesNow {};  // and the Software Update view shows it
}  // namespace settings_action

using SettingsAction =
    std::variant<settings_action::Dismiss, settings_action::ChangePrefs, settings_action::ChangeEngineSetting,
                 settings_action::FewerItems, settings_action::KeepEngineSettings, settings_action::ClearHistory, settings_action::StartShortcutRecorder,
                 settings_action::EndShortcutRecording, settings_action::ChooseFolder, settings_action::OpenFolder,
                 settings_action::SetSignIn, settings_action::InstallUpdate, settings_action::CheckUpdatesNow>;

// The whole view: the "Settings" header, then the page in its scroll area. Answers what the
// frame's rows, the header's close button or Esc asked.
std::optional<SettingsAction> draw_settings_view(SettingsState& state, const SettingsInput& input);

// The folder chooser, and Fewer's question: a window of Windows' own that leaves the frame on screen
// as it is while it is up. The App carries such an action out once a frame without hover texts is on
// screen, so that none stands beside that window.
bool opens_a_window(const SettingsAction& action);

// Carries out what the view asked; what went wrong stands on the row's error line. True when the
// window is to hide (Dismiss). The App's own reference to Core goes to an update check's thread.
bool carry_out_settings_action(SettingsState& state, const std::shared_ptr<Core>& owner,
                               const SettingsPlatform& platform, const SettingsAction& action);

// One warning line (glyph and wrapped message) across the width up to `right` (screen x; 0: the
// window's content edge).
void show_warning_line(const Theme& theme, std::string_view text, float right = 0);

// A write of the preferences is over (UiEvent PrefsWritten): a failure stands on the page's error line
// until a write succeeds.
void note_prefs_written(SettingsState& state, const Core& core, const ui_event::PrefsWritten& written);

// What the shortcut recorder's UiEvent ShortcutKey means for the page (stores, clears or keeps the shortcut).
void handle_shortcut_key(SettingsState& state, Core& core, const SettingsPlatform& platform,
                         const ui_event::ShortcutKey& key);

// Ends a running recording without a change (the view left Settings, the window was dismissed).
void end_shortcut_recording(SettingsState& state, const Core& core, const SettingsPlatform& platform);

// Writes the shortcut of a shortcut recorder target (0 show history, 1 screenshot, 2 record; 3 nothing)
// and asks for the file; a failed write comes back as PrefsWritten.
void store_shortcut(Core& core, std::uint8_t target, std::optional<Shortcut> shortcut);

}  // namespace tavrin::gui
