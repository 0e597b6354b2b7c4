// The "watch.", "engine.", "settings." and "fixture." methods.
#include "engine/methods.hpp"
#include "history/files.hpp"
#include "pasteboard/types.hpp"

namespace tavrin {

namespace {

constexpr std::string_view engine_version = "0.1.0";

EngineError error_no_fixture() {
    return engine_error(error_code::bad_request, "Only the test engine has a fixture pasteboard");
}

Result<std::string, EngineError> read_picture_file(std::string_view path) {
    Result<std::optional<std::string>, std::string> bytes = read_data_file(path);
    if (!bytes) return err(history_io_error(FileUse::read, path, bytes.error()));
    if (!*bytes) return err(history_io_error(FileUse::read, path, std::make_error_code(std::errc::no_such_file_or_directory)));
    return std::move(**bytes);
}

// The entries of "fixture.copy" in their fixed order: text, picture, then bare type names.
Result<std::vector<PasteboardEntry>, EngineError> fixture_entries(const json::Value& params) {
    std::vector<PasteboardEntry> entries;
    if (const json::Value* text = params.find("text"); text != nullptr && text->is_string())
        entries.push_back({std::string(pasteboard_type::plain_text), text->as_string()});
    if (const json::Value* png = params.find("png_file"); png != nullptr && png->is_string()) {
        Result<std::string, EngineError> bytes = read_picture_file(png->as_string());
        if (!bytes) return err(std::move(bytes.error()));
        entries.push_back({std::string(pasteboard_type::png), std::move(bytes).value()});
    }
    if (const json::Value* types = params.find("types"); types != nullptr && types->is_array()) {
        for (const json::Value& name : types->as_array())
            if (name.is_string()) entries.push_back({name.as_string(), std::string()});
    }
    return entries;
}

// The settings in force; "stand_in": true while they stand in for settings.json's (it couldn't be
// used), so that whoever shows them can say they aren't the user's own.
json::Value settings_reply(const HistoryStore& store) {
    json::Value reply = settings_to_json(store.settings);
    if (store.settings_stand_in) {
        reply.set("stand_in", true);
        json::sort_keys(reply);
    }
    return reply;
}

}  // namespace

MethodResult method_watch_poll(Engine& engine, const json::Value&) {
    const bool added = poll_once(engine.shared());
    json::Value reply = json::Value::object();
    reply.set("added", added);
    return reply_text(reply);
}

MethodResult method_watch_start(Engine& engine, const json::Value&) {
    engine.start_watching();
    return std::string("{}");
}

MethodResult method_engine_info(Engine& engine, const json::Value&) {
    EngineShared& s = engine.shared();
    std::string data_dir;
    {
        std::lock_guard lock(s.history_mutex);
        data_dir = s.history.data_dir;
    }
    json::Value reply = json::Value::object();
    reply.set("abi", 1);
    reply.set("data_dir", std::move(data_dir));
    reply.set("fixture", s.fixture != nullptr);
    reply.set("version", engine_version);
    return reply_text(reply);
}

MethodResult method_settings_get(Engine& engine, const json::Value&) {
    EngineShared& s = engine.shared();
    std::lock_guard lock(s.history_mutex);
    return reply_text(settings_reply(s.history));
}

MethodResult method_settings_set(Engine& engine, const json::Value& params) {
    const json::Value* given = params.find("settings");
    if (given == nullptr || !given->is_object()) return err(error_param_missing("settings"));
    EngineShared& s = engine.shared();
    json::Value reply;
    std::uint64_t count = 0;
    UnreadRetry refreshed;
    Result<ListChange, EngineError> applied = ListChange{};
    const char* unsaved = "The history settings were changed, but the history couldn't be saved";
    {
        ChangeLock lock(s, problem_kind::change, unsaved);
        // The change applies to the user's own settings when their file can be read by now.
        refreshed = refresh_unread_settings(s.history);
        count = s.history.items.size();
        json::Value merged = settings_to_json(settings_for_change(s.history));
        for (const json::Member& member : given->as_object()) merged.set(member.key, member.value);
        Result<Settings, std::string> settings = settings_from_json(merged);
        if (!settings) {
            applied = err(request_parse_error(settings.error()));
        } else {
            applied = apply_settings(s.history, *settings);
            reply = settings_reply(s.history);
            count = s.history.items.size();
        }
    }
    report_unread_retry(s, refreshed, count);
    if (!applied) return err(std::move(applied.error()));
    emit_history_changed(s, count, "settings");
    if (applied->unsaved) {
        // The settings are in force and in settings.json; the item files the change touched are not.
        emit_problem(s, problem_kind::change, std::string(unsaved) + ": " + applied->unsaved->message);
    }
    return reply_text(reply);
}

MethodResult method_fixture_copy(Engine& engine, const json::Value& params) {
    const std::shared_ptr<FixturePasteboard>& fixture = engine.shared().fixture;
    if (!fixture) return err(error_no_fixture());
    Result<std::vector<PasteboardEntry>, EngineError> entries = fixture_entries(params);
    if (!entries) return err(std::move(entries.error()));
    const json::Value* app = params.find("app");
    fixture->fixture_set_contents(std::move(entries).value(),
                                  app != nullptr && app->is_string() ? app->as_string() : std::string());
    return std::string("{}");
}

MethodResult method_fixture_pasteboard(Engine& engine, const json::Value&) {
    const std::shared_ptr<FixturePasteboard>& fixture = engine.shared().fixture;
    if (!fixture) return err(error_no_fixture());
    const std::vector<PasteboardEntry> entries = fixture->fixture_contents();
    json::Array types;
    for (std::string& name : fixture_type_names(entries)) types.emplace_back(std::move(name));
    const PasteboardEntry* text = find_plain_text_type(entries);
    json::Value reply = json::Value::object();
    reply.set("png", has_png_type(entries));
    reply.set("text", text != nullptr ? json::Value(utf8_lossy(text->data)) : json::Value());
    reply.set("types", json::Value(std::move(types)));
    return reply_text(reply);
}

}  // namespace tavrin
