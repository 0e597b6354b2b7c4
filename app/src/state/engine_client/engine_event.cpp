/*
 * Turns the engine's event texts into typed events, and a skipped copy into a sentence for the
 * user. Decoding is lenient about details and strict about what an event can't do without: a
 * missing count or kind gets a default, while a missing sentence drops the event. No state is kept
 * between calls.
 */
#include "state/engine_client/engine_event.hpp"

#include <fmt/format.h>

#include "base/json.hpp"

namespace tavrin {

using json::Value;

namespace {

// The member as text; "" when it is missing or not a string.
std::string text_member(const Value& object, std::string_view name) {
    const Value* member = object.find(name);
    return member != nullptr && member->is_string() ? member->as_string() : std::string();
}

// "8 MiB", the unit the README gives the limits in; a limit of no whole mebibytes in bytes.
std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    // 8388608 gives "8 MiB", while 1500000 isn't a whole number of mebibytes and gives "1500000
    // bytes".
    if (bytes >= mebibyte && bytes % mebibyte == 0) return fmt::format("{} MiB", bytes / mebibyte);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

std::optional<std::string> skipped_copy_text(const engine_event::Skipped& skipped) {
    if (skipped.why == "too_large") {
        // The full sentence needs a known noun and a real limit; otherwise a general one is used,
        // so the user is still told.
        const bool known = skipped.what == "text" || skipped.what == "picture";
        if (!known || skipped.limit == 0) return std::string("A copy was left out for its size");
        return fmt::format("A copied {} was left out: {}s over {} aren't recorded", skipped.what, skipped.what,
                           size_text(skipped.limit));
    }
    // With an empty message this falls through to none, as a problem event already tells the user.
    if (skipped.why == "unreadable" && !skipped.message.empty()) return skipped.message;
    return std::nullopt;
}

std::optional<EngineEvent> decode_engine_event(std::string_view event_json) {
    auto parsed = json::parse(event_json);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    Value event = std::move(parsed).value();
    json::keep_last_duplicates(event);
    const std::string type = text_member(event, "type");
    if (type == "history_changed") {
        const Value* count = event.find("count");
        // A missing or unusable count becomes 0 and the event is still delivered, so 0 doesn't
        // prove that the list is empty.
        return engine_event::HistoryChanged{count != nullptr && count->is_u64() ? count->as_u64() : 0,
                                            text_member(event, "reason")};
    }
    if (type == "skipped") {
        const Value* limit = event.find("limit");
        return engine_event::Skipped{text_member(event, "why"), text_member(event, "what"),
                                     limit != nullptr && limit->is_u64() ? limit->as_u64() : 0,
                                     text_member(event, "message")};
    }
    // The other events are a sentence: without one there is nothing to say.
    const Value* message = event.find("message");
    // This check must stay below the two types above, which are valid without a message.
    if (message == nullptr || !message->is_string()) return std::nullopt;
    if (type == "problem") return engine_event::Problem{text_member(event, "kind"), message->as_string()};
    if (type == "resolved") return engine_event::Resolved{text_member(event, "kind"), message->as_string()};
    if (type == "log") return engine_event::Log{message->as_string()};
    return std::nullopt;
}

}  // namespace tavrin
