#include <algorithm>

#include "engine/engine_internal.hpp"

namespace tavrin {

namespace {

constexpr std::string_view config_name = "struct Config";
constexpr std::string_view config_len = "struct Config with 3 elements";

struct ConfigFields {
    const json::Value* data_dir = nullptr;
    const json::Value* fixture = nullptr;
    const json::Value* poll_ms = nullptr;
};

Result<ConfigFields, json::Error> fields_of_object(const json::Decoder& d, const json::Value& v) {
    if (const json::Member* dup = json::first_duplicate(v, {"data_dir", "fixture", "poll_ms"}))
        return err(d.duplicate_field(*dup));
    ConfigFields f{v.find("data_dir"), v.find("fixture"), v.find("poll_ms")};
    if (f.data_dir == nullptr) return err(d.missing_field(v, "data_dir"));
    return f;
}

Result<ConfigFields, json::Error> fields_of_array(const json::Decoder& d, const json::Value& v) {
    const json::Array& a = v.as_array();
    if (a.empty() || a.size() > 3) return err(d.invalid_length(v, a.size(), config_len));
    ConfigFields f{&a[0], nullptr, nullptr};
    if (a.size() > 1) f.fixture = &a[1];
    if (a.size() > 2) f.poll_ms = &a[2];
    return f;
}

Result<Config, json::Error> decode_config(const json::Value& v) {
    const json::Decoder d;
    Result<ConfigFields, json::Error> fields = v.is_object()  ? fields_of_object(d, v)
                                               : v.is_array() ? fields_of_array(d, v)
                                                              : Result<ConfigFields, json::Error>(
                                                                    err(d.invalid_type(v, config_name)));
    if (!fields) return err(std::move(fields.error()));

    Config config;
    Result<std::string_view, json::Error> dir = d.read_string(*fields->data_dir);
    if (!dir) return err(std::move(dir.error()));
    config.data_dir = std::string(*dir);
    if (fields->fixture != nullptr) {
        Result<bool, json::Error> fixture = d.read_bool(*fields->fixture);
        if (!fixture) return err(std::move(fixture.error()));
        config.fixture = *fixture;
    }
    if (fields->poll_ms != nullptr) {
        Result<std::uint64_t, json::Error> poll = d.read_u64(*fields->poll_ms);
        if (!poll) return err(std::move(poll.error()));
        config.poll_ms = *poll;
    }
    return config;
}

}  // namespace

Result<Config, std::string> parse_config(std::string_view text) {
    Result<json::Value, json::Error> value = json::parse(text);
    if (!value) return err(value.error().describe());
    Result<Config, json::Error> config = decode_config(*value);
    if (!config) return err(config.error().describe());
    return std::move(config).value();
}

std::chrono::milliseconds clamp_poll_interval(std::uint64_t poll_ms) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::clamp(poll_ms, min_poll_ms, max_poll_ms)));
}

}  // namespace tavrin
