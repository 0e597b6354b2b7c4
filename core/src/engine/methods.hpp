// The request methods behind dispatch_method, and the parameter readers they share.
#pragma once

#include <optional>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "engine/engine_internal.hpp"
#include "history/item.hpp"

namespace tavrin {

// The compact JSON text of the "ok" value.
using MethodResult = Result<std::string, EngineError>;

// `value` as compact JSON with sorted keys.
MethodResult reply_text(const json::Value& value);

// The "history.list" reply written straight from the views: the list is the one large reply.
std::string history_list_text(const std::vector<ItemView>& views, std::uint64_t count, std::uint64_t max_items,
                              std::uint64_t pinned);
// One view as compact JSON; the same text as write_compact(item_view_to_json(view)).
void append_item_view(std::string& out, const ItemView& view);

// The member `name` when the parameters are an object and it is a string; else "\"name\" is missing".
Result<std::string_view, EngineError> required_string_param(const json::Value& params, std::string_view name);
// The member when it is a JSON true or false; anything else counts as absent.
std::optional<bool> bool_param(const json::Value& params, std::string_view name);
// "\"{name}\" is missing"
EngineError error_param_missing(std::string_view name);

MethodResult method_watch_poll(Engine& engine, const json::Value& params);
MethodResult method_watch_start(Engine& engine, const json::Value& params);
MethodResult method_engine_info(Engine& engine, const json::Value& params);
MethodResult method_history_list(Engine& engine, const json::Value& params);
MethodResult method_history_get(Engine& engine, const json::Value& params);
MethodResult method_history_pin(Engine& engine, const json::Value& params);
MethodResult method_history_copy(Engine& engine, const json::Value& params);
MethodResult method_history_delete(Engine& engine, const json::Value& params);
MethodResult method_history_clear(Engine& engine, const json::Value& params);
MethodResult method_settings_get(Engine& engine, const json::Value& params);
MethodResult method_settings_set(Engine& engine, const json::Value& params);
MethodResult method_fixture_copy(Engine& engine, const json::Value& params);
MethodResult method_fixture_pasteboard(Engine& engine, const json::Value& params);

}  // namespace tavrin
