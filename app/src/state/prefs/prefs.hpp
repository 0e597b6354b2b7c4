// The user's preferences: one plain value, stored as windows-settings.json in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"

namespace tavrin {

// Modifier bits, the values RegisterHotKey uses.
inline constexpr std::uint32_t kModAlt = 1;
inline constexpr std::uint32_t kModCtrl = 2;
inline constexpr std::uint32_t kModShift = 4;
inline constexpr std::uint32_t kModWin = 8;

struct Shortcut {
    std::uint32_t vk = 0;    // Windows virtual-key code
    std::uint32_t mods = 0;  // kMod* bits

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class Placement : std::uint8_t { Pointer = 0, Center = 1 };
enum class PictureFormat : std::uint8_t { Png = 0, Jpeg = 1 };
enum class RecordArea : std::uint8_t { Drag = 0, Screen = 1 };

std::string_view placement_text(Placement p);
std::string_view picture_format_text(PictureFormat f);
std::string_view record_area_text(RecordArea a);

struct ScreenshotPrefs {
    std::optional<Shortcut> shortcut = Shortcut{83, kModWin | kModAlt};  // Win+Alt+S
    bool copy = true;
    bool save = true;
    std::string folder;  // empty: the default screenshots folder
    PictureFormat format = PictureFormat::Png;
    bool sound = true;
    std::uint32_t thumbnail = 15;  // seconds; 0: no thumbnail

    friend bool operator==(const ScreenshotPrefs&, const ScreenshotPrefs&) = default;
};

struct RecordingPrefs {
    std::optional<Shortcut> shortcut = Shortcut{67, kModWin | kModAlt};  // Win+Alt+C
    RecordArea area = RecordArea::Drag;
    std::uint32_t longest = 60;  // seconds
    std::uint32_t fps = 30;
    bool half = false;
    bool pointer = true;
    bool audio = true;
    bool copy = true;
    bool reveal = false;
    std::string folder;  // empty: the default recordings folder
    std::uint32_t thumbnail = 15;

    friend bool operator==(const RecordingPrefs&, const RecordingPrefs&) = default;
};

// Top-level keys of the file that this program does not know, with their values, kept to be written
// back. Nothing changes them while the program runs, so every copy of Prefs shares the one map read
// from the file: the preferences are copied each frame, and a file's unknown keys may be large.
struct UnknownKeys {
    std::shared_ptr<const std::map<std::string, json::Value>> members;  // none: no unknown key

    // Equal when they hold the same keys and values, shared or not.
    friend bool operator==(const UnknownKeys& a, const UnknownKeys& b);
};

UnknownKeys unknown_keys(std::map<std::string, json::Value> members);
// The keys and their values; an empty map when there are none.
const std::map<std::string, json::Value>& unknown_members(const UnknownKeys& keys);

struct Prefs {
    std::uint32_t version = 1;
    std::optional<Shortcut> show_history = Shortcut{86, kModWin | kModAlt};  // Win+Alt+V
    bool quick_paste = true;
    std::uint32_t quick_mods = kModAlt | kModCtrl | kModShift;
    bool paste_after = true;
    Placement placement = Placement::Pointer;
    bool check_updates = true;
    double last_update_check = 0;  // seconds since 1970 (UTC); 0: never
    std::string skipped_version;
    bool login_set_up = false;
    ScreenshotPrefs screenshot;
    RecordingPrefs recording;
    UnknownKeys extra;  // written back after the others

    friend bool operator==(const Prefs&, const Prefs&) = default;
};

inline constexpr std::string_view kPrefsFileName = "windows-settings.json";
// Far above any real preferences file (about 1 KB, a few unknown keys more): a larger one is no
// preferences this program wrote, and read whole it would be held and parsed at every start.
inline constexpr std::uintmax_t kMaxPrefsFileBytes = std::uintmax_t{1} << 20;

// Reading. Any fault (not JSON, wrong type, unknown enumeration text, duplicate key...) gives
// the defaults; the result is always normalised.
Prefs prefs_from_json(std::string_view text);

// The file's preferences; the defaults when there is none. Temporary files of saves that never
// finished ("windows-settings.json.tmp-<pid>") are removed first and logged. A file that is there but can't be
// read, is damaged, or is larger than kMaxPrefsFileBytes (then not read) or would be once saved again,
// is moved aside ("windows-settings.damaged.json") and logged to app.log; the defaults then come with
// login_set_up on, since a file means the first run is over. A file that can't even be moved aside is
// never saved over: save_prefs fails until it can be moved.
Prefs load_prefs(const std::filesystem::path& data_dir);

// load_prefs with what the user is told when the file couldn't be used: every preference went back
// to its default, where the file is kept and what to do (one message, said once: the file is out of
// the way afterwards). None when the file was fine or missing.
struct PrefsLoad {
    Prefs prefs;
    std::optional<std::string> problem;
};
PrefsLoad load_prefs_reporting(const std::filesystem::path& data_dir);

// The strict reading alone, without the fall-back and without normalisation (for tests and
// diagnostics); the error says what was rejected.
Result<Prefs, json::Error> parse_prefs(std::string_view text);

// One shortcut as the file writes it, {"vk":..,"mods":..}, with nothing but white space around it.
Result<Shortcut, json::Error> deserialize_shortcut(std::string_view text);

// Brings the values into range (quick-paste modifiers, recording limits, thumbnail times) and
// migrates layout version 0.
Prefs normalize_prefs(Prefs p);

// The file's text: declared order, two-space indentation, no line break at the end.
std::string prefs_to_text(const Prefs& p);
// The length of prefs_to_text(p), counted without writing the text or copying the unknown keys:
// exact when it is at most `limit`, else some length past `limit`. The unknown keys may take far
// more room in the file's layout than in the text they were read from.
std::size_t prefs_text_size(const Prefs& p, std::size_t limit);

// The same members as the file, as a JSON object with its keys in ascending order.
json::Value preferences_to_value(const Prefs& p);

// Writes windows-settings.json through "windows-settings.json.tmp-<pid>" (flushed) and a rename.
// The error is the system's text of the failed step, or says why the file there stays: it couldn't
// be read at start, or the text would be larger than kMaxPrefsFileBytes.
Status<std::string> save_prefs(const Prefs& p, const std::filesystem::path& data_dir);

}  // namespace tavrin
