/*
 * Carries the application's calls to the engine as JSON text and turns the replies into typed
 * results or a message for the user. start_engine opens the engine from a configuration text and
 * returns the client that owns it. The typed calls then build their parameters with the matching
 * `_params` function, send them through engine_request and get the reply unwrapped by read_reply.
 * A failure at one of these steps comes back to the caller as a plain string.
 */
#include "state/engine_client/engine_client.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "engine/engine.hpp"

namespace tavrin {

using json::Value;

// The special members are defined here, after engine.hpp, because destroying a
// std::unique_ptr<Engine> needs the complete type.
EngineClient::EngineClient() = default;
EngineClient::EngineClient(std::unique_ptr<Engine> owned, bool on_fixture)
    : engine(std::move(owned)), fixture(on_fixture) {}
EngineClient::EngineClient(EngineClient&& other) noexcept = default;
EngineClient& EngineClient::operator=(EngineClient&& other) noexcept = default;
EngineClient::~EngineClient() = default;

// Callers refuse a path that yields none, because an altered name sent to the engine could point
// to a different file or folder.
std::optional<std::string> exact_utf8_path(const std::filesystem::path& path) {
    std::string text = path_to_utf8(path);
    // Where the system's paths are bytes they pass through unchecked; where they are UTF-16 the
    // conversion replaces unpaired surrogates, which the round trip shows.
    if (!is_valid_utf8(text) || path_from_utf8(text).native() != path.native()) return std::nullopt;
    return text;
}

std::optional<std::string> engine_config_text(const std::filesystem::path& data_dir, bool fixture) {
    auto folder = exact_utf8_path(data_dir);
    if (!folder) return std::nullopt;
    Value config = Value::object();
    config.set("data_dir", std::move(*folder));
    config.set("fixture", fixture);
    return json::write_compact(config);
}

Result<EngineClient, std::string> start_engine(const std::filesystem::path& data_dir, bool fixture,
                                               EngineEventHandler on_event) {
    auto config = engine_config_text(data_dir, fixture);
    if (!config) {
        // The possibly lossy conversion is enough here, since this text is shown and not used to
        // open anything.
        return err(fmt::format("The data folder {} can't be used: its name isn't valid Unicode",
                               path_to_utf8(data_dir)));
    }
    EventCallback decoding;
    // Without a handler the callback stays empty too. Wrapping an empty std::function would throw
    // at the first decoded event.
    if (on_event) {
        // The handler moves into the callback, so it lives as long as the callback does and needs
        // nothing from this call's stack.
        decoding = [handler = std::move(on_event)](std::string_view event_json) {
            if (std::optional<EngineEvent> event = decode_engine_event(event_json)) handler(*event);
        };
    }
    auto engine = open_engine(*config, std::move(decoding));
    if (!engine) return err(std::move(engine.error().message));
    return EngineClient{std::move(engine).value(), fixture};
}

// Unwraps one reply. {"ok":{"removed":3}} gives {"removed":3}, {"error":{"message":"Busy"}} fails
// with "Busy", an error without a text message fails with kEngineRefused, and {} succeeds with
// null.
Result<Value, std::string> read_reply(std::string_view reply) {
    auto parsed = json::parse(reply);
    if (!parsed) return err(parsed.error().describe());
    Value v = std::move(parsed).value();
    // A repeated member keeps its last value, as with any JSON object the program reads.
    json::keep_last_duplicates(v);
    // The error is looked for first, so a reply with both members counts as failed.
    if (const Value* error = v.find("error")) {
        const Value* message = error->find("message");
        if (message && message->is_string()) return err(message->as_string());
        return err(std::string(kEngineRefused));
    }
    if (Value* ok = v.find("ok")) return std::move(*ok);
    return Value(nullptr);
}

// The shared path of the typed calls. A missing engine, a reply that can't be parsed and a refusal
// by the engine all give the same kind of error text, so callers handle one failure case.
Result<Value, std::string> engine_request(const EngineClient& client, std::string_view method, Value params) {
    // Only a client that start_engine did not fill (a test's stand-in) has no engine.
    if (!client.engine) return err(std::string("The history isn't open"));
    const std::string text = json::write_compact(params);
    return read_reply(handle_request(*client.engine, method, text));
}

Value pin_params(std::string_view id, bool pinned) {
    Value p = Value::object();
    p.set("id", id);
    p.set("pinned", pinned);
    return p;
}

Value copy_params(std::string_view id, bool plain) {
    Value p = Value::object();
    p.set("id", id);
    p.set("plain", plain);
    return p;
}

Value delete_params(std::string_view id) {
    Value p = Value::object();
    p.set("id", id);
    return p;
}

// No ids and an empty list are different requests: without ids the member is left out, while an
// empty list sends "ids":[]. For one id "a" the text is {"ids":["a"],"keep_pinned":true}.
Value clear_params(const std::optional<std::vector<std::string>>& ids) {
    Value p = Value::object();
    if (ids) {
        // The array is filled through this reference before p gains its next member, so the
        // reference needn't survive a later set.
        Value& list = p.set("ids", Value::array());
        for (const std::string& id : *ids) list.push(id);
    }
    // Set in both cases, which is how history_clear keeps its promise that pinned items stay.
    p.set("keep_pinned", true);
    return p;
}

Value settings_set_params(Value changes) {
    Value p = Value::object();
    p.set("settings", std::move(changes));
    return p;
}

// "types" is sent even when empty, while "text" and "png_file" appear only when given.
std::optional<Value> fixture_copy_params(std::string_view app, const std::vector<std::string>& types,
                                         const std::optional<std::string>& text,
                                         const std::optional<std::filesystem::path>& png_file) {
    Value p = Value::object();
    p.set("app", app);
    Value& names = p.set("types", Value::array());
    for (const std::string& t : types) names.push(t);
    if (text) p.set("text", *text);
    if (png_file) {
        auto path = exact_utf8_path(*png_file);
        if (!path) return std::nullopt;
        p.set("png_file", std::move(*path));
    }
    return p;
}

std::uint64_t removed_count(const Value& ok) {
    const Value* removed = ok.find("removed");
    return removed && removed->is_u64() ? removed->as_u64() : 0;
}

bool poll_added(const Value& ok) {
    const Value* added = ok.find("added");
    return added && added->is_bool() && added->as_bool();
}

namespace {

// Drops the "ok" value and keeps the error, for calls where success carries nothing the caller
// needs.
Status<std::string> discard_ok(Result<Value, std::string> reply) {
    if (!reply) return err(std::move(reply).error());
    return ok_unit;
}

}  // namespace

Status<std::string> history_pin(const EngineClient& client, std::string_view id, bool pinned) {
    return discard_ok(engine_request(client, "history.pin", pin_params(id, pinned)));
}

Status<std::string> history_copy(const EngineClient& client, std::string_view id, bool plain) {
    return discard_ok(engine_request(client, "history.copy", copy_params(id, plain)));
}

Status<std::string> history_delete(const EngineClient& client, std::string_view id) {
    return discard_ok(engine_request(client, "history.delete", delete_params(id)));
}

// A successful reply without a usable "removed" still counts as success and gives 0.
Result<std::uint64_t, std::string> history_clear(const EngineClient& client,
                                                 const std::optional<std::vector<std::string>>& ids) {
    auto reply = engine_request(client, "history.clear", clear_params(ids));
    if (!reply) return err(std::move(reply).error());
    return removed_count(*reply);
}

// The result is read from the reply and not from `changes`, so the caller gets the settings as the
// engine reports them.
Result<EngineSettings, std::string> settings_set(const EngineClient& client, Value changes) {
    auto reply = engine_request(client, "settings.set", settings_set_params(std::move(changes)));
    if (!reply) return err(std::move(reply).error());
    return engine_settings_from_value(std::move(reply).value());
}

// Members that are missing keep their defaults and unknown ones are skipped, but a known member of
// the wrong type fails the whole read. {"max_items":200,"paused":true,"x":1} gives 200 items,
// paused, and false for the other flags.
Result<EngineSettings, std::string> engine_settings_from_value(Value value) {
    constexpr json::Decoder decoder{false};  // an already parsed value: no positions
    if (!value.is_object()) return err(decoder.invalid_type(value, "struct EngineSettings").describe());
    // Duplicates go before the types are checked, so {"paused":1,"paused":true} reads as true and
    // the earlier 1 causes no error.
    json::keep_last_duplicates(value);
    // Sorted keys make the reported error independent of the member order: when both "paused" and
    // "max_items" are wrong, the message is about "max_items".
    json::sort_keys(value);
    EngineSettings s;
    for (const json::Member& m : value.as_object()) {
        if (m.key == "max_items") {
            auto n = decoder.read_u64(m.value);
            if (!n) return err(n.error().describe());
            s.max_items = *n;
            continue;
        }
        // Picks the field that the key names, so the four flags share one type check below; null
        // marks a key this program doesn't read.
        bool* flag = m.key == "skip_concealed" ? &s.skip_concealed
                     : m.key == "paused"       ? &s.paused
                     : m.key == "keep_all"     ? &s.keep_all
                     : m.key == "stand_in"     ? &s.stand_in
                                               : nullptr;
        if (!flag) continue;
        auto b = decoder.read_bool(m.value);
        if (!b) return err(b.error().describe());
        *flag = *b;
    }
    return s;
}

// Sends two requests in a fixed order, and polls only when the copy was accepted. False means the
// poll ran but reported no added item, which is different from an error.
Result<bool, std::string> fixture_copy_and_poll(const EngineClient& client, std::string_view app,
                                                const std::vector<std::string>& types,
                                                const std::optional<std::string>& text,
                                                const std::optional<std::filesystem::path>& png_file) {
    auto params = fixture_copy_params(app, types, text, png_file);
    if (!params) {
        // png_file has a value here, because fixture_copy_params returns none only for a picture
        // path it can't convert.
        return err(fmt::format("The picture file {} can't be used: its name isn't valid Unicode",
                               path_to_utf8(*png_file)));
    }
    if (auto copied = engine_request(client, "fixture.copy", std::move(*params)); !copied)
        return err(std::move(copied).error());
    auto polled = engine_request(client, "watch.poll", Value::object());
    if (!polled) return err(std::move(polled).error());
    return poll_added(*polled);
}

}  // namespace tavrin
