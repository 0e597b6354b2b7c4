/*
 * Works out what the settings rows show and which changes they accept, from values passed in and
 * constant tables. Stored seconds or frame rates become dropdown indices, modifier bits become
 * chip names and hint sentences, and folder text becomes a label, a path that may be opened, or a
 * refusal. The error functions share the list in SettingsState: show_row_error, clear_row_error
 * and clear_errors_on_open change it, while row_error and top_error_lines read it. The tables and
 * the index functions depend on each other's order, so they have to change together.
 */
#include <fmt/format.h>

#include <algorithm>

#include "base/os_error.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files.hpp"
#include "gui/settings/settings_state.hpp"
#include "platform/version/version.hpp"

namespace tavrin::gui {

namespace {

// The order is the dropdown's order, and delay_index returns positions in it as plain numbers: a
// row inserted here shifts those after it.
constexpr DelayChoice kDelayChoices[] = {
    {0, "Never"}, {5, "5 seconds"}, {10, "10 seconds"}, {15, "15 seconds"}, {30, "30 seconds"}, {60, "1 minute"},
};
// Position i belongs to label i of the "Longest recording" row, and longest_index counts to 5, the
// length of this table.
constexpr std::uint32_t kLongestValues[] = {15, 30, 60, 120, 300};

}  // namespace

// The ladder ascends, so the first step above the count is the nearest one. A count between steps
// works too: 40 gives 50, and 1000 gives none.
std::optional<std::uint64_t> more_items(std::uint64_t count) {
    for (std::uint64_t step : kMaxItemsLadder) {
        if (step > count) return step;
    }
    return std::nullopt;
}

// Walks the same ladder from its top, so the first step below the count is the nearest: 40 gives
// 30, and 10 gives none.
std::optional<std::uint64_t> fewer_items(std::uint64_t count) {
    for (auto it = kMaxItemsLadder.rbegin(); it != kMaxItemsLadder.rend(); ++it) {
        if (*it < count) return *it;
    }
    return std::nullopt;
}

std::optional<FewerItemsQuestion> fewer_items_question(std::span<const ClipItem> items, std::uint64_t to,
                                                       std::uint64_t from) {
    const auto unpinned = static_cast<std::uint64_t>(
        std::count_if(items.begin(), items.end(), [](const ClipItem& i) { return !i.pinned; }));
    // Also keeps the unsigned subtraction below from wrapping. With 60 unpinned items, going to 50
    // removes 10, while going to 100 asks nothing.
    if (unpinned <= to) return std::nullopt;
    const std::uint64_t removed = unpinned - to;
    // The count of unpinned items falls short of the whole list as soon as one item is pinned,
    // which decides the wording of the sentence about what stays.
    const bool any_pinned = unpinned < items.size();
    FewerItemsQuestion q;
    q.removed = removed;
    q.instruction = removed == 1 ? std::string("Remove the oldest item from the history?")
                                 : fmt::format("Remove the {} oldest items from the history?", removed);
    const std::string stay = any_pinned ? fmt::format("Pinned items stay, with the {} newest others.", to)
                                        : fmt::format("Only the {} newest items stay.", to);
    q.content = fmt::format("{} This can\u2019t be undone; Cancel keeps remembering {}.", stay, from);
    return q;
}

std::span<const DelayChoice> delay_choices() { return kDelayChoices; }

std::size_t delay_index(std::uint32_t seconds) {
    switch (seconds) {
        case 0: return 0;
        case 5: return 1;
        case 10: return 2;
        case 30: return 4;
        case 60: return 5;
        // 15 has no case of its own: it shares row 3 with values the table doesn't hold, such as
        // 20.
        default: return 3;
    }
}

std::span<const std::uint32_t> longest_values() { return kLongestValues; }

int longest_index(std::uint32_t seconds) {
    for (int i = 0; i < 5; ++i) {
        if (kLongestValues[i] == seconds) return i;
    }
    // Index 2 is 60 seconds, shown as "1 min".
    return 2;
}

int fps_index(std::uint32_t fps) { return fps == 60 ? 1 : 0; }

std::string_view chip_name(std::uint32_t bit) {
    switch (bit) {
        case kModWin: return "Win";
        case kModShift: return "Shift";
        case kModAlt: return "Alt";
        case kModCtrl: return "Ctrl";
        default: return "";
    }
}

std::optional<std::uint32_t> flip_quick_mod(std::uint32_t mods, std::uint32_t bit) {
    const std::uint32_t flipped = mods ^ bit;
    // Shift doesn't count as enough by itself: taking Ctrl out of Ctrl+Shift leaves Shift and
    // returns none, while taking Shift out leaves Ctrl and is accepted.
    if ((flipped & (kModAlt | kModCtrl | kModWin)) == 0) return std::nullopt;
    return flipped;
}

std::vector<std::string> quick_paste_warnings(std::span<const ShortcutConflict> conflicts) {
    std::vector<std::string> out;
    for (const ShortcutConflict& c : conflicts) {
        if (c.action.kind != ShortcutActionKind::Quick) continue;
        // Compares with the last message kept, so conflicts of other kinds in between don't hide a
        // repeat. A, A, B, A becomes A, B, A.
        if (!out.empty() && out.back() == c.message) continue;
        out.push_back(c.message);
    }
    // Cut after the repeats are dropped, so that they don't use up the three places.
    if (out.size() > 3) out.resize(3);
    return out;
}

std::string quick_paste_hint(std::uint32_t quick_mods, KeyCharLookup lookup) {
    // Keeps the four low bits, so flags above them don't reach shortcut_text. 0x31 and 0x32 are
    // the virtual-key codes of the digits 1 and 2.
    const std::uint32_t mods = quick_mods & 0xFu;
    return fmt::format("{} pastes the first item, {} the second, and so on.", shortcut_text(0x31, mods, lookup),
                       shortcut_text(0x32, mods, lookup));
}

std::string recordings_help(const RecordingPrefs& recording, KeyCharLookup lookup) {
    const std::string_view area = recording.area == RecordArea::Screen
                                      ? "The shortcut records the screen under the pointer at once"
                                      : "Drag over the area to record; a click records the whole screen";
    // Without a shortcut there is no key to name, so the tray icon is given as the way to stop.
    const std::string stop =
        recording.shortcut
            ? fmt::format("{} again or the tray icon stops it",
                          shortcut_text(recording.shortcut->vk, recording.shortcut->mods, lookup))
            : std::string("The tray icon stops it");
    return fmt::format("{}. {}. Videos are H.264 MP4.", area, stop);
}

std::string shown_folder(std::string_view stored, const std::filesystem::path& default_folder) {
    if (!is_blank_folder_setting(stored)) return std::string(stored);
    return path_to_utf8(default_folder);
}

std::string folder_label(std::string_view folder) {
    std::string_view rest = folder;
    while (!rest.empty() && is_path_separator(rest.back())) rest.remove_suffix(1);
    // Searches backwards for the last separator; the distance from there to rend is the index just
    // after it. In "C:\Users\Me" the separator is at 8, the distance is 9 and "Me" remains. With
    // no separator the distance is 0 and the whole text is the last part.
    const auto cut = std::find_if(rest.rbegin(), rest.rend(), is_path_separator);
    const std::string_view last = rest.substr(static_cast<std::size_t>(rest.rend() - cut));
    // A drive ("C:") or nothing at all is no folder name: the whole path says more.
    if (last.empty() || last.back() == ':') return std::string(folder);
    return std::string(last);
}

namespace {

// "\\server\share" and what follows: a server name and a share name, each of something but dots (so
// not the "\\?\" and "\\.\" prefixes of devices and raw paths).
bool is_network_folder(std::string_view folder) {
    // Five characters is the shortest form, as in "\\a\b"; the size is tested first so that the
    // indexing stays in range.
    if (folder.size() < 5 || !is_path_separator(folder[0]) || !is_path_separator(folder[1])) return false;
    std::string_view rest = folder.substr(2);
    for (int part = 0; part < 2; ++part) {
        const std::size_t end = std::min(rest.size(), static_cast<std::size_t>(
                                                          std::find_if(rest.begin(), rest.end(), is_path_separator) -
                                                          rest.begin()));
        const std::string_view name = rest.substr(0, end);
        // An empty name is a missing share ("\\server\") or a doubled separator. "\\.\" fails here
        // for its dots; the name "?" passes and is refused by the character check in
        // folder_to_open.
        if (name.empty() || name.find_first_not_of('.') == std::string_view::npos) return false;
        if (part == 0 && end == rest.size()) return false;  // a server alone is no folder
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> folder_to_open(std::string_view folder) {
    // "X:\..." or "\\server\share\...": an address ("https://", "shell:"), a device or a relative
    // name is refused.
    if (folder.find('\0') != std::string_view::npos || !is_valid_utf8(folder)) return std::nullopt;
    if (is_network_folder(folder)) {
        // Skips the two leading separators. This check is what refuses "\\?\C:\x", which counts as
        // a network folder above.
        if (folder.substr(2).find_first_of(":*?\"<>|") != std::string_view::npos) return std::nullopt;
        return path_from_utf8(folder);
    }
    if (folder.size() < 3) return std::nullopt;
    const char drive = folder[0];
    const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    // The separator after the colon is required because "C:name" is relative to the drive's
    // current folder.
    if (!letter || folder[1] != ':' || !is_path_separator(folder[2])) return std::nullopt;
    // Starts after the drive letter and its colon, so a second colon, as in "C:\a:b", is refused.
    if (folder.substr(2).find_first_of(":*?\"<>|") != std::string_view::npos) return std::nullopt;
    return path_from_utf8(folder);
}

std::string folder_refused_text(std::string_view folder) {
    std::string shown;
    for (std::string_view rest = folder; !rest.empty();) {
        // Rebuilds the text scalar by scalar, since a refused folder may be invalid UTF-8. The
        // loop needs each step to take at least one byte.
        const Utf8Step step = decode_utf8_step(rest);
        append_utf8(shown, step.scalar);
        rest.remove_prefix(step.length);
    }
    return fmt::format("\u201c{}\u201d isn\u2019t the path of a folder, so it can\u2019t be opened. Choose the folder "
                       "again with Change\u2026",
                       shown);
}

// The pointer leads into state.errors, so it holds only until that list is next changed.
const std::string* row_error(const SettingsState& state, std::string_view row) {
    for (const RowError& e : state.errors) {
        if (e.row == row) return &e.text;
    }
    return nullptr;
}

std::vector<std::string> top_error_lines(const SettingsState& state) {
    std::vector<std::string> lines;
    for (const RowError& e : state.errors) {
        if (e.row.empty() || e.row == kUnsavedRow) lines.push_back(e.text);
    }
    return lines;
}

void show_row_error(SettingsState& state, std::string_view row, std::string text) {
    // Overwriting in place keeps the line's position and keeps one line a row, which row_error
    // relies on when it returns the first match.
    for (RowError& e : state.errors) {
        if (e.row == row) {
            e.text = std::move(text);
            return;
        }
    }
    state.errors.push_back(RowError{std::string(row), std::move(text)});
}

void clear_row_error(SettingsState& state, std::string_view row) {
    std::erase_if(state.errors, [row](const RowError& e) { return e.row == row; });
}

void clear_errors_on_open(SettingsState& state) {
    std::erase_if(state.errors, [](const RowError& e) { return e.row != kUnsavedRow; });
}

std::string shortcut_recorder_text(bool recording_this, std::uint32_t held_mods, const std::optional<Shortcut>& current,
                          KeyCharLookup lookup) {
    // Recording hides the current shortcut: held modifiers are shown with a trailing "+…", and
    // with none held the prompt appears.
    if (recording_this) {
        if (held_mods != 0) return modifier_names(held_mods) + "+\u2026";
        return "Press the keys\u2026";
    }
    if (current) return shortcut_text(current->vk, current->mods, lookup);
    return "None";
}

std::optional<StandInNotice> stand_in_notice(const EngineSettings& engine) {
    if (!engine.stand_in) return std::nullopt;
    if (engine.paused) {
        return StandInNotice{"Recording is paused", "Resume Recording",
                             "Your history settings couldn\u2019t be read, so the values below stand in for them and "
                             "nothing is recorded. Resume Recording keeps these values as your settings; change them "
                             "afterwards as you like."};
    }
    return StandInNotice{"These settings stand in for yours", "Keep These Settings",
                         "Your history settings couldn\u2019t be read, so the values below stand in for them. Keep "
                         "These Settings makes them yours; change them afterwards as you like."};
}

std::string version_label() {
    return fmt::format("{} \u00b7 x64", fmt::format("{} ({})", kVersion, kBuild));
}

std::string unsaved_text(std::string_view why, std::string_view folder) {
    const std::string reason = os_error_phrase(trim_white_space(why));
    // With no reason left, the sentence goes without the colon that would introduce one.
    if (reason.empty()) {
        return fmt::format("The settings couldn\u2019t be saved in {}. This change lasts only until the program ends.",
                           folder);
    }
    return fmt::format("The settings couldn\u2019t be saved in {}: {}. This change lasts only until the program ends.",
                       folder, reason);
}

}  // namespace tavrin::gui
