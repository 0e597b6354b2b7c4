// The application's side of the engine protocol: opening the engine, one request with its reply
// turned into a value or a text for the user, and the typed calls the application makes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "state/engine_client/engine_event.hpp"
#include "state/engine_client/engine_owner.hpp"

namespace tavrin {

// The engine's history settings as the application reads them.
struct EngineSettings {
    std::uint64_t max_items = 0;
    bool skip_concealed = false;
    bool paused = false;
    bool keep_all = false;
    // settings.json couldn't be used: these stand in for the user's settings (a stand-in pause
    // records nothing) until they are saved.
    bool stand_in = false;

    friend bool operator==(const EngineSettings&, const EngineSettings&) = default;
};

// Shown when an error reply carries no usable message.
inline constexpr std::string_view kEngineRefused = "The history can't do that";

// The configuration text: {"data_dir":..,"fixture":..}, compact, keys sorted, no "poll_ms".
// None when the folder's path is not valid Unicode.
std::optional<std::string> engine_config_text(const std::filesystem::path& data_dir, bool fixture);

// Each event the engine sends is decoded once and handed to on_event; one that can't be decoded is
// dropped.
Result<EngineClient, std::string> start_engine(const std::filesystem::path& data_dir, bool fixture,
                                               EngineEventHandler on_event);

// Turns a reply text into the "ok" value (null when there is none) or the text for the user.
Result<json::Value, std::string> read_reply(std::string_view reply);

// Sends the parameters as compact JSON with sorted keys and reads the reply.
Result<json::Value, std::string> engine_request(const EngineClient& client, std::string_view method,
                                                json::Value params);

Status<std::string> history_pin(const EngineClient& client, std::string_view id, bool pinned);
Status<std::string> history_copy(const EngineClient& client, std::string_view id, bool plain);
Status<std::string> history_delete(const EngineClient& client, std::string_view id);
// Number of removed items; pinned items stay. With `ids`, only those items go (the ones the user
// was asked about), so that items copied meanwhile stay.
Result<std::uint64_t, std::string> history_clear(const EngineClient& client,
                                                 const std::optional<std::vector<std::string>>& ids = std::nullopt);
// `changes` is an object holding only the settings to change, e.g. {"paused":true}.
Result<EngineSettings, std::string> settings_set(const EngineClient& client, json::Value changes);
Result<EngineSettings, std::string> engine_settings_from_value(json::Value value);

// Puts a content on the test pasteboard and runs one poll step; true when the poll added an item.
Result<bool, std::string> fixture_copy_and_poll(const EngineClient& client, std::string_view app,
                                                const std::vector<std::string>& types,
                                                const std::optional<std::string>& text,
                                                const std::optional<std::filesystem::path>& png_file);

// The pieces of the typed calls, apart from the engine.
json::Value pin_params(std::string_view id, bool pinned);
json::Value copy_params(std::string_view id, bool plain);
json::Value delete_params(std::string_view id);
json::Value clear_params(const std::optional<std::vector<std::string>>& ids = std::nullopt);
json::Value settings_set_params(json::Value changes);
// None when the picture path is not valid Unicode.
std::optional<json::Value> fixture_copy_params(std::string_view app, const std::vector<std::string>& types,
                                               const std::optional<std::string>& text,
                                               const std::optional<std::filesystem::path>& png_file);
// "removed" of the "ok" value when it is a non-negative integer, else 0.
std::uint64_t removed_count(const json::Value& ok);
// "added" of the "ok" value when it is a boolean, else false.
bool poll_added(const json::Value& ok);

// The path as UTF-8 when it converts without loss (no unpaired surrogate, no invalid byte).
std::optional<std::string> exact_utf8_path(const std::filesystem::path& path);

}  // namespace tavrin
