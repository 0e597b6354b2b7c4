// What the Settings view's rows ask, carried out for the App: the preferences saved, the engine's
// settings changed, the shell asked, the folders and the startup list changed. What went wrong
// stands on the row's error line.
#include <type_traits>

#include "base/text.hpp"
#include "features/shell/shortcut_recorder_keys.hpp"
#include "features/updater/update_services.hpp"
#include "gui/settings/settings_page.hpp"
#include "platform/sys/sign_in.hpp"
#include "platform/version/product.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/shared/view_requests.hpp"
#include "state/shell_inbox/shell_messages.hpp"

namespace tavrin::gui {

namespace {


// Without a post_shell hook the message is dropped and no error is shown.
void post_if_shell(const Core& core, const SettingsPlatform& platform, ShellMessage message, std::uintptr_t wparam) {
    if (platform.post_shell) platform.post_shell(core, message_id(message), wparam);
}

// The preferences change first: RegisterShortcuts carries no value, so the new shortcuts must
// already be in Core when the shell gets it.
void save_prefs_change(Core& core, const SettingsPlatform& platform, const settings_action::ChangePrefs& a) {
    change_prefs(core, a.change);
    if (a.register_shortcuts) post_if_shell(core, platform, ShellMessage::RegisterShortcuts, 0);
    if (a.play_shutter_sound && platform.play_shutter_sound) platform.play_shutter_sound();
}

// The engine's answer becomes the page's state.
void store_engine_setting(SettingsState& state, const Core& core, const settings_action::ChangeEngineSetting& a) {
    json::Value changes = json::Value::object();
    changes.set(a.key, a.value);
    auto stored = settings_set(core.engine, std::move(changes));
    if (stored) {
        // The whole set is replaced, not just the key that was sent. On failure the old values
        // stay, so the control goes on showing what was last known.
        state.engine = *stored;
        clear_row_error(state, a.key);
        clear_row_error(state, "");  // the reply holds every history setting: they are known now
    } else {
        show_row_error(state, a.key, stored.error());
    }
}

// The engine removes at once the oldest items a lower limit leaves out: the user is told how many
// first, and Cancel keeps the limit. Items copied while the question was open may make more go than
// it said: then it is asked again with the new count.
void lower_max_items(SettingsState& state, const Core& core, const SettingsPlatform& platform,
                     const settings_action::FewerItems& a) {
    // Starts at 0, so a question that would remove nothing is never put.
    std::uint64_t agreed = 0;  // how many the user agreed to lose
    for (;;) {
        // Read again on each pass, so that the consent is measured against the list as it stands
        // after the dialog. If the user agreed to lose 10 and 12 would now go, the question
        // returns with 12; at 10 or fewer the loop ends and the limit is stored.
        auto history = history_list(core.engine);
        if (!history) {
            show_row_error(state, "max_items", history.error());
            return;
        }
        const std::optional<FewerItemsQuestion> question = fewer_items_question(history->items, a.to, a.from);
        if (!question || question->removed <= agreed) break;
        // Without a confirm hook the limit stays as it is: items aren't given up unasked.
        if (!platform.confirm || !platform.confirm(core.window.load(), std::string(kProductName), question->instruction,
                                                   question->content, std::string(kFewerItemsButton))) {
            return;
        }
        agreed = question->removed;
    }
    // Uses the same "max_items" error row as the failed list above, so a success here also clears
    // that older error.
    store_engine_setting(state, core, {"max_items", json::Value::from_u64(a.to)});
}

void keep_engine_settings(SettingsState& state, const Core& core) {
    auto stored = settings_set(core.engine, json::Value::object());
    if (stored) {
        state.engine = *stored;
        clear_row_error(state, kStandInRow);
        clear_row_error(state, "");
    } else {
        show_row_error(state, kStandInRow, stored.error());
    }
}

void choose_and_save_folder(Core& core, const SettingsPlatform& platform, const settings_action::ChooseFolder& a) {
    if (!platform.pick_folder) return;
    const auto chosen = platform.pick_folder(core.window.load(), path_from_utf8(a.shown));
    // No value means that no folder was chosen; the preferences aren't touched then.
    if (!chosen) return;
    const std::string text = path_to_utf8(*chosen);
    const bool screenshots = a.screenshots;
    // The conditional yields a reference to one of the two fields, so a single assignment serves
    // both rows.
    change_prefs(core, [&](Prefs& p) { (screenshots ? p.screenshot.folder : p.recording.folder) = text; });
}

void open_shown_folder(SettingsState& state, const SettingsPlatform& platform, const settings_action::OpenFolder& a) {
    if (!platform.open_folder) return;
    // Both rows share this function; the flag picks the row that shows or clears the error.
    const std::string_view error_row = a.screenshots ? kScreenshotsFolderRow : kRecordingsFolderRow;
    // Only a folder path reaches the shell: the stored text is the user's file to edit.
    const auto folder = folder_to_open(a.shown);
    // A refused path becomes the same kind of error as a failed open, so the branch below handles
    // both.
    const Status<std::string> opened =
        folder ? platform.open_folder(*folder) : Status<std::string>(err(folder_refused_text(a.shown)));
    if (opened) {
        clear_row_error(state, error_row);
    } else {
        show_row_error(state, error_row, opened.error());
    }
}

void write_sign_in(SettingsState& state, const SettingsPlatform& platform, bool value) {
    if (!platform.set_sign_in) return;
    const Status<std::string> set = platform.set_sign_in(value);
    // state.sign_in isn't changed on this path, so the switch stays where it was.
    if (!set) {
        show_row_error(state, kSignInRow, set.error());
        return;
    }
    // The switch shows what the registry now holds, not what was asked for.
    const bool now = platform.sign_in_is_set ? platform.sign_in_is_set() : value;
    state.sign_in = now;
    // A write can report success and still not hold: asked for on and read back as off, the switch
    // shows off and the row says that nothing changed.
    if (now != value) {
        show_row_error(state, kSignInRow, std::string(kSignInNotChanged));
    } else {
        clear_row_error(state, kSignInRow);
    }
}

}  // namespace

// An empty `shortcut` clears the stored one. A target past the last known one is turned away
// before change_prefs, so it causes no preference change.
void store_shortcut(Core& core, std::uint8_t target, std::optional<Shortcut> shortcut) {
    if (target > kRecordRecording) return;
    change_prefs(core, [&](Prefs& p) {
        if (target == kRecordShowHistory) p.show_history = shortcut;
        if (target == kRecordScreenshot) p.screenshot.shortcut = shortcut;
        if (target == kRecordRecording) p.recording.shortcut = shortcut;
    });
}

void note_prefs_written(SettingsState& state, const Core& core, const ui_event::PrefsWritten& written) {
    // A failed write stands on the page until one succeeds: a change that was lost must not look kept.
    if (!written.error.empty()) {
        show_row_error(state, kUnsavedRow, unsaved_text(written.error, path_to_utf8(core.data_dir)));
    } else {
        clear_row_error(state, kUnsavedRow);
    }
}

// Takes one result from the shortcut recorder. Chosen, Cleared and Cancelled leave the switch by
// break and end the recording below; the other kinds return and leave it running.
void handle_shortcut_key(SettingsState& state, Core& core, const SettingsPlatform& platform,
                         const ui_event::ShortcutKey& key) {
    // A key that arrives after the recording has ended is dropped, since `recording` no longer
    // names a target to store it in.
    if (state.recording == kShortcutRecorderIdle) return;
    const auto register_again = [&] {
        if (platform.post_shell) platform.post_shell(core, message_id(ShellMessage::RegisterShortcuts), 0);
    };
    switch (static_cast<ShortcutKeyKind>(key.kind)) {
        // `recording` is still the target here; it must not be set to idle before the shortcut is
        // stored.
        case ShortcutKeyKind::Chosen:
            store_shortcut(core, state.recording, Shortcut{key.vk, key.mods});
            break;
        case ShortcutKeyKind::Cleared: store_shortcut(core, state.recording, std::nullopt); break;
        case ShortcutKeyKind::Cancelled: break;
        // Recording goes on, so the user can try again with a modifier held; the flag is cleared
        // when a later key ends it.
        case ShortcutKeyKind::NeedsModifier: state.needs_modifier = true; return;
        default: return;
    }
    state.needs_modifier = false;
    state.recording = kShortcutRecorderIdle;
    // Comes after the store, so the shell is asked once the new shortcut is in the preferences.
    // Cancelled gets here too, with nothing stored.
    register_again();
}

void end_shortcut_recording(SettingsState& state, const Core& core, const SettingsPlatform& platform) {
    // Makes a second call harmless: the shell gets one message for each recording that ends.
    if (state.recording == kShortcutRecorderIdle) return;
    state.recording = kShortcutRecorderIdle;
    if (platform.post_shell) platform.post_shell(core, message_id(ShellMessage::ShortcutRecorder), 0);
}

// These are the two actions whose handlers call the folder picker or the confirm dialog.
// FewerItems counts even when no question turns out to be needed, as that is known only once the
// history has been read.
bool opens_a_window(const SettingsAction& action) {
    return std::holds_alternative<settings_action::ChooseFolder>(action) ||
           std::holds_alternative<settings_action::FewerItems>(action);
}

// Returns true only for Dismiss, the one action that asks for the view to be hidden. The shared
// pointer is needed for check_updates_now; the other branches work on the plain reference.
bool carry_out_settings_action(SettingsState& state, const std::shared_ptr<Core>& owner,
                               const SettingsPlatform& platform, const SettingsAction& action) {
    namespace a = settings_action;
    Core& core = *owner;
    bool hide = false;
    // The lambda is compiled once for each action type, and the chain picks its branch then. A new
    // action type without a branch still compiles and does nothing, so add one here with it.
    std::visit(
        [&](const auto& chosen) {
            using A = std::decay_t<decltype(chosen)>;
            if constexpr (std::is_same_v<A, a::Dismiss>) {
                hide = true;
            } else if constexpr (std::is_same_v<A, a::ChangePrefs>) {
                save_prefs_change(core, platform, chosen);
            } else if constexpr (std::is_same_v<A, a::ChangeEngineSetting>) {
                store_engine_setting(state, core, chosen);
            } else if constexpr (std::is_same_v<A, a::FewerItems>) {
                lower_max_items(state, core, platform, chosen);
            } else if constexpr (std::is_same_v<A, a::KeepEngineSettings>) {
                keep_engine_settings(state, core);
            } else if constexpr (std::is_same_v<A, a::ClearHistory>) {
                // The main window's handle travels in wparam.
                post_if_shell(core, platform, ShellMessage::ClearHistory, core.window.load());
            } else if constexpr (std::is_same_v<A, a::StartShortcutRecorder>) {
                if (platform.start_shortcut_recorder) platform.start_shortcut_recorder(core);
            } else if constexpr (std::is_same_v<A, a::EndShortcutRecording>) {
                end_shortcut_recording(state, core, platform);
            } else if constexpr (std::is_same_v<A, a::ChooseFolder>) {
                choose_and_save_folder(core, platform, chosen);
            } else if constexpr (std::is_same_v<A, a::OpenFolder>) {
                open_shown_folder(state, platform, chosen);
            } else if constexpr (std::is_same_v<A, a::SetSignIn>) {
                write_sign_in(state, platform, chosen.on);
            } else if constexpr (std::is_same_v<A, a::InstallUpdate>) {
                if (platform.install_update) platform.install_update(core);
            } else if constexpr (std::is_same_v<A, a::CheckUpdatesNow>) {
                check_updates_now(owner);
                // Requested after the check is started, so the Update view opens on a check
                // already asked for.
                request_view(core, View::Update);
            }
        },
        action);
    return hide;
}

}  // namespace tavrin::gui
