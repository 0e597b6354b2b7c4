// The "history." methods: list, get, pin, copy, delete, clear.
#include <fmt/format.h>

#include "engine/methods.hpp"
#include "history/item.hpp"
#include "history/rules.hpp"

namespace tavrin {

namespace {

std::string empty_object() { return "{}"; }

// A change in force whose save failed (an engine without its saver saves at once): the list is told
// of the change like any other, and the failure goes out as a problem, as the saver tells it.
void report_change(const EngineShared& s, std::uint64_t count, std::string_view reason,
                   const std::optional<EngineError>& unsaved, std::string_view what) {
    emit_history_changed(s, count, reason);
    if (unsaved) emit_problem(s, problem_kind::change, fmt::format("{}: {}", what, unsaved->message));
}

}  // namespace

MethodResult method_history_list(Engine& engine, const json::Value&) {
    EngineShared& s = engine.shared();
    std::vector<ItemView> views;
    std::uint64_t pinned = 0;
    std::uint64_t count = 0;
    std::uint64_t max_items = 0;
    {
        std::lock_guard lock(s.history_mutex);
        views = item_views(s.history.data_dir, s.history.items);
        pinned = pinned_count(s.history);
        count = s.history.items.size();
        max_items = s.history.settings.max_items;
    }
    return history_list_text(views, count, max_items, pinned);
}

MethodResult method_history_get(Engine& engine, const json::Value& params) {
    Result<std::string_view, EngineError> id = required_string_param(params, "id");
    if (!id) return err(std::move(id.error()));
    EngineShared& s = engine.shared();
    ItemView view;
    std::string text;
    {
        std::lock_guard lock(s.history_mutex);
        const Item* item = find_item(s.history, *id);
        if (item == nullptr) return err(error_item_not_found());
        view = item_view(s.history.data_dir, *item);
        text = item->text;
    }
    json::Value reply = json::Value::object();
    reply.set("item", item_view_to_json(view));
    reply.set("text", std::move(text));
    return reply_text(reply);
}

MethodResult method_history_pin(Engine& engine, const json::Value& params) {
    Result<std::string_view, EngineError> id = required_string_param(params, "id");
    if (!id) return err(std::move(id.error()));
    const std::optional<bool> pinned = bool_param(params, "pinned");
    if (!pinned) return err(error_param_missing("pinned"));
    EngineShared& s = engine.shared();
    std::uint64_t count = 0;
    ListChange change;
    const char* unsaved = *pinned ? "The item was pinned, but the change couldn't be saved"
                                  : "The item was unpinned, but the change couldn't be saved";
    {
        ChangeLock lock(s, problem_kind::change, unsaved);
        Result<ListChange, EngineError> done = set_pinned(s.history, *id, *pinned, now_ms());
        if (!done) return err(std::move(done.error()));
        change = std::move(done).value();
        count = s.history.items.size();
    }
    report_change(s, count, *pinned ? "pinned" : "unpinned", change.unsaved, unsaved);
    return empty_object();
}

MethodResult method_history_copy(Engine& engine, const json::Value& params) {
    Result<std::string_view, EngineError> id = required_string_param(params, "id");
    if (!id) return err(std::move(id.error()));
    const bool plain = bool_param(params, "plain").value_or(false);
    EngineShared& s = engine.shared();

    Result<ClipContent, EngineError> content = [&]() -> Result<ClipContent, EngineError> {
        std::lock_guard lock(s.history_mutex);
        return item_content(s.history, *id, plain);
    }();
    if (!content) return err(std::move(content.error()));

    std::uint64_t written_change = 0;
    {
        // Held until own_write names this write; see EngineShared::write_gate.
        std::lock_guard gate(s.write_gate);
        Result<std::uint64_t, PasteboardWriteError> written = s.pasteboard->write(*content);
        if (!written) {
            // What a failed write left on the clipboard is still ours, not a copy to record.
            if (written.error().changed_to) s.own_write.exchange(*written.error().changed_to);
            // The reply says what happened; the system's code goes to the log.
            if (!written.error().detail.empty())
                emit_log(s, fmt::format("{}: {}", written.error().error.message, written.error().detail));
            return err(std::move(written.error().error));
        }
        s.own_write.exchange(*written);
        written_change = *written;
    }

    std::uint64_t count = 0;
    ListChange change;
    const char* unsaved = "The item was put on the clipboard, but the history couldn't be saved";
    {
        ChangeLock lock(s, problem_kind::change, unsaved);
        Result<ListChange, EngineError> done = mark_pasted(s.history, *id, now_ms());
        if (!done) return err(std::move(done.error()));
        change = std::move(done).value();
        count = s.history.items.size();
        s.clipboard_item = {written_change, std::string(*id)};
    }
    // The item is on the clipboard: a history that can't be saved must not keep it from being pasted.
    report_change(s, count, "pasted", change.unsaved, unsaved);
    return empty_object();
}

MethodResult method_history_delete(Engine& engine, const json::Value& params) {
    Result<std::string_view, EngineError> id = required_string_param(params, "id");
    if (!id) return err(std::move(id.error()));
    EngineShared& s = engine.shared();
    std::uint64_t count = 0;
    ListChange change;
    const char* unsaved = "The item was deleted, but the change couldn't be saved";
    std::optional<std::string> not_kept;
    {
        ChangeLock lock(s, problem_kind::change, unsaved);
        Result<ListChange, EngineError> done = delete_item(s.history, *id);
        if (!done) return err(std::move(done.error()));
        change = std::move(done).value();
        count = s.history.items.size();
        if (s.clipboard_item.id == *id) not_kept = keep_removed_change(s);
    }
    report_change(s, count, "deleted", change.unsaved, unsaved);
    if (not_kept) emit_problem(s, problem_kind::change, *not_kept);
    return empty_object();
}

namespace {

// "ids": the items the user was asked about; absent, every item. Anything but a list of strings is
// refused rather than read as "all".
Result<std::optional<std::vector<std::string>>, EngineError> clear_ids_param(const json::Value& params) {
    const json::Value* given = params.find("ids");
    if (given == nullptr) return std::optional<std::vector<std::string>>{};
    const EngineError invalid = engine_error(error_code::bad_request, "\"ids\" must be a list of item ids");
    if (!given->is_array()) return err(invalid);
    std::vector<std::string> ids;
    for (const json::Value& id : given->as_array()) {
        if (!id.is_string()) return err(invalid);
        ids.push_back(id.as_string());
    }
    return std::optional<std::vector<std::string>>(std::move(ids));
}

}  // namespace

MethodResult method_history_clear(Engine& engine, const json::Value& params) {
    const bool keep_pinned = bool_param(params, "keep_pinned").value_or(true);
    Result<std::optional<std::vector<std::string>>, EngineError> ids = clear_ids_param(params);
    if (!ids) return err(std::move(ids.error()));
    EngineShared& s = engine.shared();
    Cleared done;
    std::uint64_t count = 0;
    const char* unsaved = "The history was cleared, but the change couldn't be saved";
    std::optional<std::string> not_kept;
    {
        ChangeLock lock(s, problem_kind::change, unsaved);
        const bool held = find_item(s.history, s.clipboard_item.id) != nullptr;
        done = clear_history(s.history, keep_pinned, *ids);
        count = s.history.items.size();
        if (held && find_item(s.history, s.clipboard_item.id) == nullptr) not_kept = keep_removed_change(s);
    }
    report_change(s, count, "cleared", done.unsaved, unsaved);
    if (not_kept) emit_problem(s, problem_kind::change, *not_kept);
    json::Value reply = json::Value::object();
    reply.set("removed", done.removed);
    return reply_text(reply);
}

}  // namespace tavrin
