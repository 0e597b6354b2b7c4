// settings.json and the settings' JSON value form.
#include "history/files.hpp"

#include <fmt/format.h>

namespace tavrin {
namespace {

using json::Decoder;
using json::Value;
using Fault = json::Error;

constexpr std::string_view settings_name = "struct Settings";

bool& flag_of(Settings& s, SettingsField field) {
    if (field == SettingsField::SkipConcealed) return s.skip_concealed;
    if (field == SettingsField::Paused) return s.paused;
    return s.keep_all;
}

Result<Settings, Fault> read_settings(const Decoder& d, const Value& v) {
    if (!v.is_object()) return err(d.invalid_type(v, settings_name));
    Settings s;
    bool seen[4] = {};
    for (const json::Member& m : v.as_object()) {
        const SettingsField field = settings_field_id(m.key);
        if (field == SettingsField::Other) {
            Value kept = m.value;
            json::keep_last_duplicates(kept);
            json::sort_keys(kept);  // object values keep their members in byte order
            s.extra.insert_or_assign(m.key, std::move(kept));  // a later duplicate wins
            continue;
        }
        const auto index = static_cast<std::size_t>(field);
        if (seen[index]) return err(d.duplicate_field(m));
        seen[index] = true;
        if (field == SettingsField::MaxItems) {
            auto n = d.read_usize(m.value);
            if (!n) return err(std::move(n).error());
            s.max_items = *n;
            continue;
        }
        auto b = d.read_bool(m.value);
        if (!b) return err(std::move(b).error());
        flag_of(s, field) = *b;
    }
    return s;
}

void bool_member(std::string& out, std::string_view key, bool value) {
    out += "  ";
    json::append_string(out, key);
    out += value ? ": true" : ": false";
}

}  // namespace

SettingsField settings_field_id(std::string_view name) {
    if (name == "max_items") return SettingsField::MaxItems;
    if (name == "skip_concealed") return SettingsField::SkipConcealed;
    if (name == "paused") return SettingsField::Paused;
    if (name == "keep_all") return SettingsField::KeepAll;
    return SettingsField::Other;
}

std::string settings_file_text(const Settings& settings) {
    std::string out = "{\n  \"max_items\": ";
    out += fmt::format("{}", settings.max_items);
    out += ",\n";
    bool_member(out, "skip_concealed", settings.skip_concealed);
    out += ",\n";
    bool_member(out, "paused", settings.paused);
    out += ",\n";
    bool_member(out, "keep_all", settings.keep_all);
    for (const auto& [key, value] : settings.extra) {  // std::map: ascending byte order
        out += ",\n  ";
        json::append_string(out, key);
        out += ": ";
        Value sorted = value;
        json::sort_keys(sorted);
        json::append_pretty(out, sorted, 1);
    }
    out += "\n}";
    return out;
}

Result<Settings, std::string> parse_settings_text(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return err(value.error().describe());
    auto settings = read_settings(Decoder{true}, *value);
    if (!settings) return err(settings.error().describe());
    return std::move(settings).value();
}

Result<Settings, std::string> settings_from_json(const json::Value& value) {
    auto settings = read_settings(Decoder{false}, value);
    if (!settings) return err(settings.error().describe());
    return std::move(settings).value();
}

json::Value settings_to_json(const Settings& settings) {
    Value v = Value::object();
    for (const auto& [key, value] : settings.extra) v.set(key, value);
    // The four fields win over an extra member of the same name (there is none by construction).
    v.set("max_items", settings.max_items);
    v.set("skip_concealed", settings.skip_concealed);
    v.set("paused", settings.paused);
    v.set("keep_all", settings.keep_all);
    json::sort_keys(v);
    return v;
}

}  // namespace tavrin
