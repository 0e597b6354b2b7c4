/*
 * Decides which of the application's shortcuts clash, and words the warnings. `conflict_entries`
 * lists the shortcuts set in the preferences, and that list, with the refused shortcuts, feeds the
 * other functions. Position in the list is precedence: of two entries with the same shortcut the
 * earlier one has it, so reordering the list changes who is reported as going without.
 * `shortcut_conflicts` checks each entry against the other entries, then the known tables, then
 * the refused ones, and `collect_conflict_messages` picks out the findings for one action. No
 * state is kept between calls.
 */
#include "state/shortcut/shortcut_conflicts.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "state/shortcut/virtual_keys.hpp"

namespace tavrin {

namespace {

// Table rows match on the whole modifier mask, so each combination needs a value of its own.
constexpr std::uint32_t kWin = kModWin;
constexpr std::uint32_t kWinShift = kModWin | kModShift;
constexpr std::uint32_t kWinAlt = kModWin | kModAlt;
constexpr std::uint32_t kWinCtrl = kModWin | kModCtrl;
constexpr std::uint32_t kWinCtrlShift = kModWin | kModCtrl | kModShift;
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kAlt = kModAlt;
constexpr std::uint32_t kCtrl = kModCtrl;
constexpr std::uint32_t kCtrlShift = kModCtrl | kModShift;
constexpr std::uint32_t kCtrlAlt = kModCtrl | kModAlt;
constexpr std::uint32_t kShift = kModShift;

// Takes upper-case letters only: the key codes equal upper-case ASCII, and a lower-case letter
// would give another key's code.
constexpr std::uint32_t L(char c) { return vk::letter(c); }

// The descriptions go inside the brackets of "is a Windows shortcut ({})", so they are worded to
// be read there. Win with 1 to 9 has no rows because `shortcut_note` handles it by rule. Rows are
// searched from the top, so a second row with the same keys would never be reached.
constexpr KnownShortcut kWindowsShortcuts[] = {
    {kWin, L('V'), "clipboard history"},
    {kWin, L('A'), "quick settings"},
    {kWin, L('B'), "the notification area"},
    {kWin, L('C'), "Copilot"},
    {kWin, L('D'), "show the desktop"},
    {kWin, L('E'), "File Explorer"},
    {kWin, L('F'), "Feedback Hub"},
    {kWin, L('G'), "Game Bar"},
    {kWin, L('H'), "voice typing"},
    {kWin, L('I'), "Settings"},
    {kWin, L('J'), "Windows tips"},
    {kWin, L('K'), "Cast"},
    {kWin, L('L'), "lock the PC"},
    {kWin, L('M'), "minimize all windows"},
    {kWin, L('N'), "notifications"},
    {kWin, L('O'), "orientation lock"},
    {kWin, L('P'), "project to a screen"},
    {kWin, L('Q'), "search"},
    {kWin, L('R'), "Run"},
    {kWin, L('S'), "search"},
    {kWin, L('T'), "the taskbar"},
    {kWin, L('U'), "Accessibility settings"},
    {kWin, L('W'), "widgets"},
    {kWin, L('X'), "the Quick Link menu"},
    {kWin, L('Y'), "Mixed Reality"},
    {kWin, L('Z'), "snap layouts"},
    {kWin, vk::kTab, "Task View"},
    {kWin, vk::kSpace, "switching the keyboard layout"},
    {kWin, vk::kOemPeriod, "the emoji panel"},
    {kWin, vk::kOem1, "the emoji panel"},
    {kWin, vk::kOemComma, "a peek at the desktop"},
    {kWin, vk::kOemPlus, "Magnifier"},
    {kWin, vk::kOemMinus, "Magnifier"},
    {kWin, vk::kEscape, "Magnifier"},
    {kWin, vk::kHome, "minimizing other windows"},
    {kWin, vk::kLeft, "snapping windows"},
    {kWin, vk::kUp, "snapping windows"},
    {kWin, vk::kRight, "snapping windows"},
    {kWin, vk::kDown, "snapping windows"},
    {kWin, vk::kPause, "System settings"},
    {kWin, vk::kSnapshot, "screenshots"},
    {kWinShift, L('S'), "the Snipping Tool"},
    {kWinShift, L('R'), "the Snipping Tool's screen recording"},
    {kWinShift, L('M'), "restoring minimized windows"},
    {kWinShift, L('V'), "notifications"},
    {kWinShift, vk::kLeft, "moving windows between screens"},
    {kWinShift, vk::kRight, "moving windows between screens"},
    {kWinShift, vk::kUp, "stretching windows"},
    {kWinAlt, L('R'), "Game Bar recording"},
    {kWinAlt, L('G'), "Game Bar"},
    {kWinAlt, L('B'), "HDR"},
    {kWinAlt, L('D'), "the date and time"},
    {kWinAlt, L('K'), "muting the microphone"},
    {kWinAlt, L('T'), "Game Bar"},
    {kWinAlt, vk::kSnapshot, "Game Bar screenshots"},
    {kWinCtrl, L('V'), "sound output"},
    {kWinCtrl, L('D'), "a new desktop"},
    {kWinCtrl, vk::kF4, "closing the desktop"},
    {kWinCtrl, vk::kLeft, "switching desktops"},
    {kWinCtrl, vk::kRight, "switching desktops"},
    {kWinCtrl, vk::kReturn, "Narrator"},
    {kWinCtrl, L('C'), "colour filters"},
    {kWinCtrl, L('O'), "the on-screen keyboard"},
    {kWinCtrl, L('Q'), "Quick Assist"},
    {kWinCtrl, L('S'), "speech recognition"},
    {kWinCtrl, L('N'), "Narrator settings"},
    {kWinCtrl, L('F'), "finding PCs"},
    {kWinCtrlShift, L('B'), "restarting the graphics driver"},
    {kNone, vk::kSnapshot, "the Snipping Tool"},
    {kAlt, vk::kSnapshot, "screenshots of the window"},
    {kAlt, vk::kTab, "switching windows"},
    {kAlt, vk::kF4, "closing windows"},
    {kAlt, vk::kEscape, "switching windows"},
    {kAlt, vk::kSpace, "the window menu"},
    {kCtrl, vk::kEscape, "Start"},
    {kCtrlShift, vk::kEscape, "Task Manager"},
    {kCtrlAlt, vk::kDelete, "the security screen"},
    {kCtrlAlt, vk::kTab, "switching windows"},
};

// These descriptions complete "is {} in most apps", as in "is Paste in most apps". A row also
// listed in the Windows table would never show, since that table is searched first.
constexpr KnownShortcut kCommonShortcuts[] = {
    {kCtrl, vk::kTab, "Next tab"},
    {kCtrl, vk::kInsert, "Copy"},
    {kCtrl, L('A'), "Select all"},
    {kCtrl, L('B'), "Bold"},
    {kCtrl, L('C'), "Copy"},
    {kCtrl, L('F'), "Find"},
    {kCtrl, L('H'), "Replace"},
    {kCtrl, L('I'), "Italic"},
    {kCtrl, L('N'), "New"},
    {kCtrl, L('O'), "Open"},
    {kCtrl, L('P'), "Print"},
    {kCtrl, L('R'), "Reload"},
    {kCtrl, L('S'), "Save"},
    {kCtrl, L('T'), "New tab"},
    {kCtrl, L('U'), "Underline"},
    {kCtrl, L('V'), "Paste"},
    {kCtrl, L('W'), "Close"},
    {kCtrl, L('X'), "Cut"},
    {kCtrl, L('Y'), "Redo"},
    {kCtrl, L('Z'), "Undo"},
    {kCtrlShift, vk::kTab, "Previous tab"},
    {kCtrlShift, L('N'), "New window"},
    {kCtrlShift, L('T'), "Reopen closed tab"},
    {kCtrlShift, L('V'), "Paste as plain text"},
    {kCtrlShift, L('Z'), "Redo"},
    {kShift, vk::kInsert, "Paste"},
    {kShift, vk::kDelete, "Cut"},
    {kNone, vk::kF1, "Help"},
    {kNone, vk::kF2, "Rename"},
    {kNone, vk::kF5, "Refresh"},
    {kNone, vk::kF11, "Full screen"},
};

// Modifiers must be equal, not merely contained: Ctrl+Shift+C does not match the Ctrl+C row. Gives
// null when no row fits.
const char* find_known(std::span<const KnownShortcut> table, const Shortcut& s) {
    for (const KnownShortcut& row : table) {
        if (row.mods == s.mods && row.vk == s.vk) return row.description;
    }
    return nullptr;
}

// Covers 0x31 to 0x39; the 0 key is outside.
bool is_digit_1_to_9(std::uint32_t code) { return code >= vk::k1 && code <= vk::k9; }

// The entry that shares this entry's shortcut: the first before it, else the first after it.
const ShortcutConflictEntry* own_clash(std::span<const ShortcutConflictEntry> entries, std::size_t index) {
    // `index` must be inside `entries`; it is not checked.
    const Shortcut& mine = entries[index].shortcut;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The entry itself is skipped, or it would clash with itself. With three entries sharing a
        // shortcut, the first is told of the second, and the second and third are both told of the
        // first.
        if (i != index && entries[i].shortcut == mine) return &entries[i];
    }
    return nullptr;
}

}  // namespace

std::string shortcut_action_label(ShortcutAction action) {
    switch (action.kind) {
        case ShortcutActionKind::ShowHistory: return "Show history";
        case ShortcutActionKind::Screenshot: return "Take screenshot";
        case ShortcutActionKind::Record: return "Record screen";
        case ShortcutActionKind::Quick: return fmt::format("Paste item {}", action.digit);
    }
    // Reached only for a value outside the enum; a new kind needs its own case above.
    return {};
}

std::string shortcut_action_debug(ShortcutAction action) {
    switch (action.kind) {
        case ShortcutActionKind::ShowHistory: return "ShowHistory";
        case ShortcutActionKind::Screenshot: return "Screenshot";
        case ShortcutActionKind::Record: return "Record";
        case ShortcutActionKind::Quick: return fmt::format("Quick({})", action.digit);
    }
    return {};
}

// Returns only the predicate, without key text or full stop, which `shortcut_conflicts` adds. The
// order of the checks sets which explanation wins: Windows' own use comes before what applications
// do with the keys.
std::optional<std::string> shortcut_note(const Shortcut& s) {
    // Only the Win bit is tested, so Win+Shift+3 and Win+Ctrl+3 get this note as well as Win+3.
    if (is_digit_1_to_9(s.vk) && (s.mods & kModWin) != 0) {
        return "is a Windows shortcut (the taskbar's apps)";
    }
    if (const char* d = find_known(windows_shortcut_table(), s)) return fmt::format("is a Windows shortcut ({})", d);
    // Here the mask must be exactly Ctrl: Ctrl+3 is noted, while Ctrl+Shift+3 goes on to the table
    // and finds nothing.
    if (s.mods == kModCtrl && is_digit_1_to_9(s.vk)) return "is Go to tab in most apps";
    if (const char* d = find_known(common_app_shortcut_table(), s)) return fmt::format("is {} in most apps", d);
    return std::nullopt;
}

std::span<const KnownShortcut> windows_shortcut_table() { return kWindowsShortcuts; }
std::span<const KnownShortcut> common_app_shortcut_table() { return kCommonShortcuts; }

// Each entry is checked for the three causes in turn, and the first that applies ends its turn. An
// entry that clashes with another one is therefore not also reported as a Windows shortcut or as
// refused.
std::vector<ShortcutConflict> shortcut_conflicts(std::span<const ShortcutConflictEntry> entries,
                                                 std::span<const Shortcut> refused, KeyCharLookup lookup) {
    std::vector<ShortcutConflict> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ShortcutConflictEntry& entry = entries[i];
        const std::string text = shortcut_text(entry.shortcut.vk, entry.shortcut.mods, lookup);
        // Both sides of a clash get a finding. If Show history and Take screenshot are both
        // Win+Alt+V, one message names Take screenshot and the other names Show history.
        // `shortcuts_left_without` reports only the later one.
        if (const ShortcutConflictEntry* other = own_clash(entries, i)) {
            out.push_back({entry.action, fmt::format("{} is already used for {}.", text,
                                                     shortcut_action_label(other->action))});
            continue;
        }
        // For Win+V this gives "Win+V is a Windows shortcut (clipboard history)."
        if (std::optional<std::string> reason = shortcut_note(entry.shortcut)) {
            out.push_back({entry.action, fmt::format("{} {}.", text, *reason)});
            continue;
        }
        // Reached only when the shortcut is unique among the entries and not a known one, so a
        // refused shortcut that Windows is known to own keeps the more exact explanation.
        for (const Shortcut& r : refused) {
            if (r == entry.shortcut) {
                out.push_back({entry.action, fmt::format("{} is used by another app.", text)});
                // Keeps it to one finding even if `refused` holds the shortcut twice.
                break;
            }
        }
    }
    return out;
}

// Looks only backwards from each entry, so the first holder of a shortcut is never reported.
// `refused` plays no part: a holder named here may itself have been refused.
std::vector<ShortcutLeftWithout> shortcuts_left_without(std::span<const ShortcutConflictEntry> entries,
                                                        KeyCharLookup lookup) {
    std::vector<ShortcutLeftWithout> out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t before = 0; before < i; ++before) {
            if (entries[before].shortcut != entries[i].shortcut) continue;
            const std::string text = shortcut_text(entries[i].shortcut.vk, entries[i].shortcut.mods, lookup);
            out.push_back({entries[i].action, entries[before].action,
                           fmt::format("{} has no shortcut: {} is already used for {}.",
                                       shortcut_action_label(entries[i].action), text,
                                       shortcut_action_label(entries[before].action))});
            // Stops at the earliest match, the one that has the shortcut. With entries 0, 1 and 2
            // equal, both 1 and 2 name 0 as the holder, and 2 is not reported a second time for 1.
            break;
        }
    }
    return out;
}

// Shift alone or no modifier gives false even when quick paste is on, since those digits are
// ordinary typing.
bool quick_paste_listed(const Prefs& prefs) {
    return prefs.quick_paste && (prefs.quick_mods & (kModAlt | kModCtrl | kModWin)) != 0;
}

// The order of the pushes is the precedence the other functions read from the list: Show history
// wins over the screenshot, then recording, then the quick-paste digits from 1 to 9. Moving a
// block changes which action is reported as going without.
std::vector<ShortcutConflictEntry> conflict_entries(const Prefs& prefs) {
    std::vector<ShortcutConflictEntry> entries;
    // An unset shortcut adds no entry, so it can neither clash nor be reported.
    if (prefs.show_history) entries.push_back({ShortcutAction::show_history(), *prefs.show_history});
    if (prefs.screenshot.shortcut) entries.push_back({ShortcutAction::screenshot(), *prefs.screenshot.shortcut});
    if (prefs.recording.shortcut) entries.push_back({ShortcutAction::record(), *prefs.recording.shortcut});
    if (quick_paste_listed(prefs)) {
        for (std::uint8_t n = 1; n <= 9; ++n) {
            // 0x30 + n is the digit key's code: n = 3 gives 0x33, the 3 key. The mask keeps the
            // four modifier bits that `modifier_names` knows; a stray higher bit would make the
            // equality comparisons with other shortcuts and table rows fail.
            entries.push_back({ShortcutAction::quick(n), Shortcut{0x30u + n, prefs.quick_mods & 0xFu}});
        }
    }
    return entries;
}

// Applies the same precedence as `shortcuts_left_without`, so an action reported there gets none
// here.
std::optional<Shortcut> working_shortcut(std::span<const ShortcutConflictEntry> entries,
                                         std::span<const Shortcut> refused, ShortcutAction action) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The first entry for the action settles the result, since each path below returns. The
        // comparison includes the digit, so Quick(3) does not match Quick(4).
        if (!(entries[i].action == action)) continue;
        const Shortcut& mine = entries[i].shortcut;
        for (std::size_t before = 0; before < i; ++before) {
            if (entries[before].shortcut == mine) return std::nullopt;  // that one has it
        }
        // Being first in the list is not enough: the shortcut must also have been registered.
        if (std::find(refused.begin(), refused.end(), mine) != refused.end()) return std::nullopt;
        return mine;
    }
    // The action has no entry: its shortcut is unset, or quick paste is not listed.
    return std::nullopt;
}

std::optional<std::string> refused_shortcuts_line(std::span<const ShortcutConflictEntry> entries,
                                                  std::span<const Shortcut> refused, KeyCharLookup lookup) {
    // `held` collects the finished texts in entry order, `told` the shortcuts already looked at.
    std::vector<std::string> held;
    std::vector<Shortcut> told;
    for (const ShortcutConflictEntry& entry : entries) {
        // A shortcut two actions share is told once, for the action that would have it.
        if (std::find(told.begin(), told.end(), entry.shortcut) != told.end()) continue;
        // Noted before the refusal check, so a later action with the same shortcut is passed over
        // whichever way that check goes.
        told.push_back(entry.shortcut);
        if (std::find(refused.begin(), refused.end(), entry.shortcut) == refused.end()) continue;
        held.push_back(fmt::format("{} ({})", shortcut_text(entry.shortcut.vk, entry.shortcut.mods, lookup),
                                   shortcut_action_label(entry.action)));
    }
    if (held.empty()) return std::nullopt;
    std::string list = held.front();
    // The last item is joined with " and ", the others with a comma: three items read "A, B and
    // C", two read "A and B". A single item skips the loop.
    for (std::size_t i = 1; i < held.size(); ++i) list += (i + 1 == held.size() ? " and " : ", ") + held[i];
    // One shortcut needs the singular sentence, several the plural; the two must be kept in step
    // when reworded.
    if (held.size() == 1) return fmt::format("Another app holds {}, so it does nothing here: choose another in Settings.", list);
    return fmt::format("Other apps hold {}, so they do nothing here: choose others in Settings.", list);
}

std::vector<std::string> collect_conflict_messages(std::span<const ShortcutConflict> conflicts,
                                                   ShortcutAction action) {
    std::vector<std::string> out;
    for (const ShortcutConflict& c : conflicts) {
        // Not a plain `==`: the digit counts only for Quick and is ignored for the other kinds.
        if (c.action.kind != action.kind) continue;
        if (action.kind == ShortcutActionKind::Quick && c.action.digit != action.digit) continue;
        out.push_back(c.message);
    }
    return out;
}

}  // namespace tavrin
