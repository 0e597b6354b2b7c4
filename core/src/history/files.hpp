// The engine's JSON files (pinned.json, history.json, settings.json), the "io" error of every
// file operation of the engine, and reading and writing a whole file of the data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/engine_error.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "history/item.hpp"

namespace tavrin {

// Document of both pinned.json and history.json.
struct PinnedFile {
    std::uint32_t version = 1;
    std::vector<Item> items;

    friend bool operator==(const PinnedFile&, const PinnedFile&) = default;
};

struct Settings {
    std::uint64_t max_items = 50;
    bool skip_concealed = false;
    bool paused = false;
    bool keep_all = false;
    // Members no field names, kept to be written back; std::map keeps ascending byte order.
    std::map<std::string, json::Value> extra;

    friend bool operator==(const Settings&, const Settings&) = default;
};

enum class SettingsField { MaxItems, SkipConcealed, Paused, KeepAll, Other };

// Exact, case-sensitive: anything but the four names is Other (kept in `extra`).
SettingsField settings_field_id(std::string_view name);

// A history file that couldn't be read or written: "Couldn't write the history files in <folder>:
// Access is denied." with the folder the file lies in and the system's own words for the failure
// (os_error_words: no error code).
enum class FileUse : std::uint8_t { read, write };
EngineError history_io_error(FileUse use, std::string_view path_utf8, const std::error_code& error);
EngineError history_io_error(FileUse use, std::string_view path_utf8, std::string_view system_description);
// The same when a folder stands where the file belongs: "Couldn't write the history files in <folder>:
// a folder named history.json is in the way." (the system's own words would only say "Access is denied").
EngineError folder_in_the_way_error(FileUse use, std::string_view path_utf8);

// The exact file texts (pretty layout, declared order, no final line break).
std::string item_file_text(const PinnedFile& file);
std::string settings_file_text(const Settings& settings);

Status<EngineError> write_item_file(std::string_view path_utf8, const PinnedFile& file);

// The text of a version-1 file holding the items whose `pinned` equals `pinned`, in list order
// (what the store saves, without copying the items).
std::string item_file_text_of(const std::vector<Item>& items, bool pinned);
// The text of a version-1 file holding the items `in_file` accepts, in list order, each written as
// pinned or not as the file is (pinned.json or history.json), whatever the item's own flag.
std::string item_file_text_where(const std::vector<Item>& items, bool pinned,
                                 const std::function<bool(const Item&)>& in_file);

// Parses item file text; the fault description carries " at line L column C".
Result<PinnedFile, std::string> parse_item_file_text(std::string_view text);

// What a damaged item file still holds: the items that stand whole before the damage, in file order
// (a file cut short by a disk error, a sync tool or a restore keeps every item before the cut). Each
// is read as parse_item_file_text reads it; the first that isn't whole or isn't an item ends the
// walk. Text that parse_item_file_text reads gives the same items.
std::vector<Item> items_before_damage(std::string_view text);

// Parses settings.json text; the fault description carries " at line L column C".
Result<Settings, std::string> parse_settings_text(std::string_view text);

// Object with the four fields and every `extra` member (keys in ascending byte order).
json::Value settings_to_json(const Settings& settings);

// Reads a parsed value as settings; fault descriptions without position. No clamping.
Result<Settings, std::string> settings_from_json(const json::Value& value);

// ---- Reading and writing a whole file of the data folder ----------------------------------

// The file's bytes; none when the file or a folder on its path does not exist;
// otherwise the system's description of the failure.
Result<std::optional<std::string>, std::string> read_data_file(std::string_view path_utf8);
// The same, without waiting for a file another program holds (for reads that are tried again later).
Result<std::optional<std::string>, std::string> read_data_file_now(std::string_view path_utf8);

// A file of the data folder written whole: write_file_atomic through <stem>.tmp-<pid> beside it
// (flushed, then moved over), its failure told as the engine's "io" error (history_io_error, or
// folder_in_the_way_error when a folder stands at its name).
Status<EngineError> write_data_file(std::string_view path_utf8, std::string_view bytes);

}  // namespace tavrin
