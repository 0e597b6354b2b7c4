// The Settings view's own state and the rules behind its rows: the ladder of "Items to remember",
// the choice tables, the quick-paste chips, the conflict lines and the texts the rows show. Pure
// values and functions, any thread; the page that uses them runs on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/engine_client/engine_client.hpp"
#include "state/engine_client/history_list.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shortcut/key_names.hpp"
#include "state/shortcut/shortcut_conflicts.hpp"

namespace tavrin::gui {

inline constexpr std::uint8_t kShortcutRecorderIdle = 255;

// Which shortcut the shortcut recorder writes: the ShortcutActionKind numbers.
inline constexpr std::uint8_t kRecordShowHistory = 0;
inline constexpr std::uint8_t kRecordScreenshot = 1;
inline constexpr std::uint8_t kRecordRecording = 2;

// Where the last frame drew each row (screen coordinates), for tests and diagnostics.
struct DrawnRow {
    std::string section;
    std::string label;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Whose an error line is (RowError::row): a row's own key, these two, or empty for the page's own
// (the history settings couldn't be loaded).
inline constexpr std::string_view kUnsavedRow = "preferences";  // a preferences file that couldn't be written
inline constexpr std::string_view kSignInRow = "sign-in";
inline constexpr std::string_view kStandInRow = "stand-in";  // keeping the history settings that stand in
inline constexpr std::string_view kScreenshotsFolderRow = "folder:screenshots";
inline constexpr std::string_view kRecordingsFolderRow = "folder:recordings";

struct RowError {
    std::string row;  // whose it is, as above
    std::string text;
    friend bool operator==(const RowError&, const RowError&) = default;
};

struct SettingsState {
    // The page's error lines, at most one a row, in the order they came: each stays until what it
    // says is over, whatever goes wrong elsewhere meanwhile.
    std::vector<RowError> errors;
    EngineSettings engine;  // as the engine last returned them
    std::uint8_t recording = kShortcutRecorderIdle;
    bool needs_modifier = false;
    bool sign_in = false;  // what Windows' startup list holds for this program
    // Why the sign-in switch can't change the startup list here; empty when it can.
    std::string sign_in_fixed;
    std::vector<DrawnRow> drawn_rows;  // the rows of the last frame
};

// The error line of one row, none when it has none.
const std::string* row_error(const SettingsState& state, std::string_view row);
// The lines at the top of the page (the page's own, a lost save's), in the order they came; the
// others stand under their rows.
std::vector<std::string> top_error_lines(const SettingsState& state);
// The row's error line replaces what that row's line said; the other rows' lines stay.
void show_row_error(SettingsState& state, std::string_view row, std::string text);
// The row did what it was asked: its line goes. A lost save's line goes with any save that
// succeeds, since that save writes every change.
void clear_row_error(SettingsState& state, std::string_view row);
// The page opens again: what went wrong on an earlier visit goes. A lost save's line stays, since
// the change still lasts only until the program ends.
void clear_errors_on_open(SettingsState& state);

// Why "Open at sign-in" can't change the startup list for a copy on a data folder of its own.
inline constexpr std::string_view kSignInFixedText =
    "Shown as Windows has it. This copy keeps its data in a folder of its own (CLIPBOARD_MANAGER_DATA_DIR), so it "
    "leaves the startup list alone.";

// The row at the top of History while the engine's settings stand in for the user's (settings.json
// couldn't be used): what it is called, its one button, which saves the values shown as the user's
// own and ends a stand-in pause, and the line under it. None for the user's own settings.
struct StandInNotice {
    std::string_view label;
    std::string_view button;
    std::string_view text;
};
std::optional<StandInNotice> stand_in_notice(const EngineSettings& engine);

// "Items to remember": the next ladder value above / below the count, none at the ends.
inline constexpr std::array<std::uint64_t, 9> kMaxItemsLadder{10, 20, 30, 50, 100, 200, 300, 500, 1000};
std::optional<std::uint64_t> more_items(std::uint64_t count);
std::optional<std::uint64_t> fewer_items(std::uint64_t count);

// A lower count removes at once the oldest items it leaves out (pinned items are never counted and
// never removed), so the user is asked first: how many go, and that Cancel keeps `from`.
struct FewerItemsQuestion {
    std::uint64_t removed = 0;
    std::string instruction;
    std::string content;
};
inline constexpr std::string_view kFewerItemsButton = "Remove";
// None when no item would go.
std::optional<FewerItemsQuestion> fewer_items_question(std::span<const ClipItem> items, std::uint64_t to,
                                                       std::uint64_t from);

// The thumbnail-time dropdown.
struct DelayChoice {
    std::uint32_t seconds;
    std::string_view label;
};
std::span<const DelayChoice> delay_choices();
// 0, 5, 10, 30 and 60 select their own row, anything else "15 seconds".
std::size_t delay_index(std::uint32_t seconds);

// "Longest recording": 15, 30, 60, 120, 300 s; another stored value shows "1 min".
std::span<const std::uint32_t> longest_values();
int longest_index(std::uint32_t seconds);
// "Frame rate": "60 fps" only for exactly 60.
int fps_index(std::uint32_t fps);

// Quick-paste chips, in the order they are added (right to left): Win, Shift, Alt, Ctrl.
inline constexpr std::array<std::uint32_t, 4> kQuickChipBits{kModWin, kModShift, kModAlt, kModCtrl};
std::string_view chip_name(std::uint32_t bit);
// The modifiers after a click on a chip; none when neither Ctrl, Alt nor Win would remain.
std::optional<std::uint32_t> flip_quick_mod(std::uint32_t mods, std::uint32_t bit);

// The Quick messages, neighbours that repeat dropped, at most three.
std::vector<std::string> quick_paste_warnings(std::span<const ShortcutConflict> conflicts);

// "{} pastes the first item, {} the second, and so on."
std::string quick_paste_hint(std::uint32_t quick_mods, KeyCharLookup lookup = key_char);
// "{}. {}. Videos are H.264 MP4." with the area and stop sentences.
std::string recordings_help(const RecordingPrefs& recording, KeyCharLookup lookup = key_char);

// The folder a row shows: the stored text when it holds more than white space, else the default.
std::string shown_folder(std::string_view stored, const std::filesystem::path& default_folder);
// The last path component, or the whole path for a root such as C:\.
std::string folder_label(std::string_view folder);
// The folder the open-folder button may hand to the shell: an absolute file-system path ("C:\..." or
// a network folder "\\server\share\..."), never an address, a device or a relative name. Whether it
// is a folder (not a file) is checked after it was created.
std::optional<std::filesystem::path> folder_to_open(std::string_view folder);
// Why a shown folder isn't opened when folder_to_open refuses it.
std::string folder_refused_text(std::string_view folder);

// The shortcut recorder button's text.
std::string shortcut_recorder_text(bool recording_this, std::uint32_t held_mods, const std::optional<Shortcut>& current,
                          KeyCharLookup lookup = key_char);

// "1.0.2 (202612100745) · x64".
std::string version_label();

// "The settings couldn’t be saved in {folder}: {the system's words}. This change lasts only until the
// program ends."
std::string unsaved_text(std::string_view why, std::string_view folder);

}  // namespace tavrin::gui
