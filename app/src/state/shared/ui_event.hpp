// Messages from any thread to the GUI thread, and what the main window shows.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "state/shared/channel.hpp"

namespace tavrin {

namespace ui_event {
struct HistoryChanged {  // reload the history list
    friend bool operator==(HistoryChanged, HistoryChanged) = default;
};
struct ListShown {
    friend bool operator==(ListShown, ListShown) = default;
};
struct SettingsShown {
    friend bool operator==(SettingsShown, SettingsShown) = default;
};
struct UpdateShown {
    friend bool operator==(UpdateShown, UpdateShown) = default;
};
struct ShortcutKey {  // from the shortcut recorder
    std::uint32_t kind = 0;
    std::uint32_t vk = 0;
    std::uint32_t mods = 0;
    friend bool operator==(const ShortcutKey&, const ShortcutKey&) = default;
};
struct ShortcutsChanged {
    friend bool operator==(ShortcutsChanged, ShortcutsChanged) = default;
};
// A problem for the list's error line.
struct Error {
    std::string text;
    // The kind of a problem that lasts ("save", "change"): it stays on the line, one line a kind,
    // until a Resolved of that kind. Empty: a report of something that happened, kept until seen.
    std::string lasting;
    // Why the history settings in force stand in for the user's (the engine's "settings" problems):
    // what the list's line says of a pause, with what happened.
    bool about_settings = false;
    friend bool operator==(const Error&, const Error&) = default;
};
// A write of the preferences file is over: `error` is what went wrong, empty when it was written.
struct PrefsWritten {
    std::string error;
    friend bool operator==(const PrefsWritten&, const PrefsWritten&) = default;
};
// The lasting problems of a kind are over.
struct Resolved {
    std::string kind;
    friend bool operator==(const Resolved&, const Resolved&) = default;
};
}  // namespace ui_event

using UiEvent = std::variant<ui_event::HistoryChanged, ui_event::ListShown, ui_event::SettingsShown,
                             ui_event::UpdateShown, ui_event::ShortcutKey, ui_event::ShortcutsChanged,
                             ui_event::Error, ui_event::Resolved, ui_event::PrefsWritten>;

using UiEventSender = Sender<UiEvent>;
using UiEventReceiver = Receiver<UiEvent>;

inline std::pair<UiEventSender, UiEventReceiver> make_ui_event_channel() { return make_channel<UiEvent>(); }

// What the main window shows; the numbers also name the snapshot views.
enum class View : std::uint8_t { Hidden = 0, List = 1, Settings = 2, Update = 3, Preview = 4 };

}  // namespace tavrin
