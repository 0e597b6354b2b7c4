#include <array>

#include <fmt/format.h>

#include "engine/methods.hpp"
#include "pasteboard/pasteboard.hpp"

namespace tavrin {

namespace {

using Method = MethodResult (*)(Engine&, const json::Value&);

struct MethodEntry {
    std::string_view name;
    Method run;
};

constexpr std::array<MethodEntry, 13> methods = {{
    {"watch.poll", method_watch_poll},
    {"watch.start", method_watch_start},
    {"engine.info", method_engine_info},
    {"history.list", method_history_list},
    {"history.get", method_history_get},
    {"history.pin", method_history_pin},
    {"history.copy", method_history_copy},
    {"history.delete", method_history_delete},
    {"history.clear", method_history_clear},
    {"settings.get", method_settings_get},
    {"settings.set", method_settings_set},
    {"fixture.copy", method_fixture_copy},
    {"fixture.pasteboard", method_fixture_pasteboard},
}};

}  // namespace

EngineError error_param_missing(std::string_view name) {
    return engine_error(error_code::bad_request, fmt::format("\"{}\" is missing", name));
}

Result<std::string_view, EngineError> required_string_param(const json::Value& params, std::string_view name) {
    const json::Value* v = params.find(name);
    if (v == nullptr || !v->is_string()) return err(error_param_missing(name));
    return std::string_view(v->as_string());
}

std::optional<bool> bool_param(const json::Value& params, std::string_view name) {
    const json::Value* v = params.find(name);
    if (v == nullptr || !v->is_bool()) return std::nullopt;
    return v->as_bool();
}

MethodResult reply_text(const json::Value& value) { return json::write_compact(value); }

Result<std::string, EngineError> dispatch_method(Engine& engine, std::string_view method, json::Value params) {
    // Lengths first: most names are rejected without comparing a byte.
    for (const MethodEntry& entry : methods)
        if (entry.name.size() == method.size() && entry.name == method) return entry.run(engine, params);
    // Repeated as sent; only bytes that are not UTF-8 are replaced, so the reply stays valid JSON.
    return err(engine_error(error_code::bad_request, fmt::format("Unknown method {}", utf8_lossy(method))));
}

}  // namespace tavrin
