#include "history/clipboard_file.hpp"

#include <filesystem>
#include <system_error>

#include "base/file_read.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "history/files.hpp"

namespace tavrin {

namespace {

constexpr std::uintmax_t max_clipboard_file_bytes = 4096;
constexpr std::size_t max_logon_bytes = 256;

}  // namespace

std::string clipboard_file_path(std::string_view data_dir) {
    return path_to_utf8(path_from_utf8(data_dir) / "clipboard.json");
}

std::string removed_change_text(const RemovedChange& removed) {
    json::Value v = json::Value::object();
    v.set("removed_change", json::Value::from_u64(removed.change));
    v.set("logon", removed.session.logon);
    v.set("system_started", json::Value::from_i64(removed.session.system_started_ms));
    return json::write_pretty(v);
}

std::optional<RemovedChange> parse_removed_change(std::string_view text) {
    Result<json::Value, json::Error> value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    const json::Value* change = value->find("removed_change");
    const json::Value* logon = value->find("logon");
    const json::Value* started = value->find("system_started");
    if (change == nullptr || logon == nullptr || started == nullptr) return std::nullopt;
    const json::Decoder read{false};
    Result<std::uint64_t, json::Error> count = read.read_u64(*change);
    Result<std::string_view, json::Error> id = read.read_string(*logon);
    Result<std::int64_t, json::Error> started_ms = read.read_i64(*started);
    if (!count || !id || id->size() > max_logon_bytes || !started_ms) return std::nullopt;
    return RemovedChange{*count, {std::string(*id), *started_ms}};
}

Status<EngineError> write_removed_change(std::string_view data_dir, const RemovedChange& removed) {
    return write_data_file(clipboard_file_path(data_dir), removed_change_text(removed));
}

std::optional<RemovedChange> read_removed_change(std::string_view data_dir) {
    const std::optional<std::string> bytes =
        read_small_file(path_from_utf8(clipboard_file_path(data_dir)), max_clipboard_file_bytes);
    if (!bytes) return std::nullopt;
    return parse_removed_change(*bytes);
}

}  // namespace tavrin
