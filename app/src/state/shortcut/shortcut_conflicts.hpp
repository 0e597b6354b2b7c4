// Clash warnings for the application's own global shortcuts: against each other, against the
// shortcuts Windows itself owns, against the ones most applications use, and against the ones
// another program already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/prefs/prefs.hpp"
#include "state/shortcut/key_names.hpp"

namespace tavrin {

enum class ShortcutActionKind : std::uint8_t { ShowHistory = 0, Screenshot = 1, Record = 2, Quick = 3 };

// What one of the application's shortcuts does; `digit` (1..9) only for Quick.
struct ShortcutAction {
    ShortcutActionKind kind = ShortcutActionKind::ShowHistory;
    std::uint8_t digit = 0;

    static constexpr ShortcutAction show_history() { return {ShortcutActionKind::ShowHistory, 0}; }
    static constexpr ShortcutAction screenshot() { return {ShortcutActionKind::Screenshot, 0}; }
    static constexpr ShortcutAction record() { return {ShortcutActionKind::Record, 0}; }
    static constexpr ShortcutAction quick(std::uint8_t n) { return {ShortcutActionKind::Quick, n}; }

    friend bool operator==(const ShortcutAction&, const ShortcutAction&) = default;
};

// "Show history", "Take screenshot", "Record screen", "Paste item {}".
std::string shortcut_action_label(ShortcutAction action);
// "ShowHistory", "Screenshot", "Record", "Quick(3)".
std::string shortcut_action_debug(ShortcutAction action);

struct ShortcutConflictEntry {
    ShortcutAction action;
    Shortcut shortcut;
};

struct ShortcutConflict {
    ShortcutAction action;
    std::string message;  // a whole sentence

    friend bool operator==(const ShortcutConflict&, const ShortcutConflict&) = default;
};

struct KnownShortcut {
    std::uint32_t mods;
    std::uint32_t vk;
    const char* description;
};

// The shortcuts Windows reserves (78 rows) and the ones common in applications (31 rows; Ctrl
// with a digit is a rule of its own).
std::span<const KnownShortcut> windows_shortcut_table();
std::span<const KnownShortcut> common_app_shortcut_table();

// What the shortcut is known as: "is a Windows shortcut ({})", "is a Windows shortcut (the
// taskbar's apps)" for Win with a digit, "is {} in most apps"; none for a free shortcut.
std::optional<std::string> shortcut_note(const Shortcut& s);

// At most one finding per entry, in entry order.
std::vector<ShortcutConflict> shortcut_conflicts(std::span<const ShortcutConflictEntry> entries,
                                                 std::span<const Shortcut> refused,
                                                 KeyCharLookup lookup = key_char);

// An action left without its shortcut: two entries share one, and the shell registers the first in
// entry order (the order of the conflict entries is the order it registers in); the later goes
// without. `message`: "Take screenshot has no shortcut: Win+Alt+V is already used for Show history."
struct ShortcutLeftWithout {
    ShortcutAction action;  // without its shortcut
    ShortcutAction holder;  // has it
    std::string message;

    friend bool operator==(const ShortcutLeftWithout&, const ShortcutLeftWithout&) = default;
};
std::vector<ShortcutLeftWithout> shortcuts_left_without(std::span<const ShortcutConflictEntry> entries,
                                                        KeyCharLookup lookup = key_char);

// Quick paste is listed (registered, warned about, explained) only with Ctrl, Alt or Win.
bool quick_paste_listed(const Prefs& prefs);

// The shortcuts the program means to register, in the order the shell registers them.
std::vector<ShortcutConflictEntry> conflict_entries(const Prefs& prefs);

// The action's shortcut when pressing it does the action: it is set, no earlier entry has it, and
// the shell got it (it is not among `refused`, those another program held). None otherwise: then
// nothing offers it.
std::optional<Shortcut> working_shortcut(std::span<const ShortcutConflictEntry> entries,
                                         std::span<const Shortcut> refused, ShortcutAction action);

// The line that says which shortcuts another program holds, for the history list: "Another app
// holds Win+Alt+V (Show history), so it does nothing here: choose another in Settings." None when
// the shell got them all.
std::optional<std::string> refused_shortcuts_line(std::span<const ShortcutConflictEntry> entries,
                                                  std::span<const Shortcut> refused, KeyCharLookup lookup = key_char);

// The messages of the findings about `action` (for Quick: that digit), in order.
std::vector<std::string> collect_conflict_messages(std::span<const ShortcutConflict> conflicts,
                                                   ShortcutAction action);

}  // namespace tavrin
