// The notification-area menu as data: what it lists, in which order, with which ids, texts,
// accelerators and states, and what a chosen command means. The shell thread turns the entries
// into a popup menu and carries out the action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "features/shell/shell_ids.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shortcut/key_names.hpp"

namespace tavrin {

inline constexpr std::size_t kTrayRecentItems = 10;

struct TrayMenuEntry {
    bool separator = false;
    std::uint32_t id = 0;     // command id; 0 for headers and the placeholder
    std::string text;         // raw text; `menu_label` makes it a menu label
    std::string accelerator;  // shown right-aligned; empty for none
    bool grayed = false;
    bool is_default = false;

    friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

struct TrayMenu {
    std::vector<TrayMenuEntry> entries;
    // Ids of the listed history items; entry id kTrayHistoryBase + i is item_ids[i].
    std::vector<std::string> item_ids;
};

// What the menu shows, taken before it opens.
struct TrayMenuInput {
    const Prefs* prefs = nullptr;
    std::span<const ClipItem> history;  // in list order (pinned first); empty when unreadable
    bool recording = false;
    bool update_ready = false;
    // Shortcuts another program held when the shell registered them: not offered.
    std::span<const Shortcut> refused;
};

TrayMenu build_tray_menu(const TrayMenuInput& input, KeyCharLookup lookup = key_char);

// The accelerator of the n-th history entry (from 1): the quick-paste shortcut n when quick
// paste is on, n <= 9, the modifiers hold Ctrl, Alt or Win and the shortcut works (not refused,
// no other action's); else empty.
std::string quick_paste_accelerator(const Prefs& prefs, std::size_t n, std::span<const Shortcut> refused = {},
                                    KeyCharLookup lookup = key_char);

enum class TrayActionKind : std::uint8_t {
    Nothing,
    ToggleHistory,
    TakeScreenshot,
    ToggleRecording,
    ClearHistory,
    OpenSettings,
    InstallUpdate,
    CheckForUpdates,  // then show the Update view
    Quit,
    PasteItem,
};

struct TrayAction {
    TrayActionKind kind = TrayActionKind::Nothing;
    std::string item_id;      // PasteItem only
    bool paste_after = false;  // PasteItem only: send Ctrl+V after copying

    friend bool operator==(const TrayAction&, const TrayAction&) = default;
};

// The chosen command (0 when the menu was dismissed), with the snapshot the menu was built from.
TrayAction tray_command_action(std::uint32_t command, const TrayMenu& menu, const TrayMenuInput& input);

// Every "&" doubled, then "{text}\t{accelerator}" when there is an accelerator; UTF-16 (c_str() gives
// the terminated form AppendMenuW takes).
std::u16string menu_label(std::string_view text, std::string_view accelerator = {});

// Writes `text` into a fixed UTF-16 field of N units, then 0s to the end. A text longer than N - 1
// units is cut between two characters (never inside a surrogate pair) and ends with "…", so the
// reader sees that something is missing.
template <class Unit, std::size_t N>
void fill_wide_field(Unit (&field)[N], std::string_view text) {
    static_assert(sizeof(Unit) == 2 && N > 1);
    std::u16string wide = utf8_to_utf16(text);
    if (wide.size() > N - 1) {
        wide.resize(cut_to_units(wide, N - 2).size());  // room for the ellipsis
        wide += u'\u2026';
    }
    for (std::size_t i = 0; i < N; ++i) field[i] = i < wide.size() ? static_cast<Unit>(wide[i]) : Unit{0};
}

}  // namespace tavrin
