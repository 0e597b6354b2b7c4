// The engine's events as the application reads them: each event's JSON text is decoded once, where
// the engine hands it over (start_engine), into one typed value. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin {

// The engine's events, each read once from its JSON text into one of these.
namespace engine_event {
// {"count":N,"reason":R,"type":"history_changed"}: the list changed; N items after the change.
struct HistoryChanged {
    std::uint64_t count = 0;
    std::string reason;
    friend bool operator==(const HistoryChanged&, const HistoryChanged&) = default;
};
// {"type":"skipped","why":W}: a clipboard change seen and not recorded. For "too_large" also what it
// was ("what": "text" or "picture") and the limit in bytes ("limit"); for "unreadable" the sentence
// that says why ("message"), when no problem event tells it.
struct Skipped {
    std::string why;
    std::string what;
    std::uint64_t limit = 0;
    std::string message;
    friend bool operator==(const Skipped&, const Skipped&) = default;
};
// {"kind":K,"message":M,"type":"problem"}: what it is about and its sentence, a line for app.log and
// for the user. An event without a kind has kind "".
struct Problem {
    std::string kind;
    std::string message;
    friend bool operator==(const Problem&, const Problem&) = default;
};
// {"kind":K,"message":M,"type":"resolved"}: the lasting problems of kind K are over, and M says so.
struct Resolved {
    std::string kind;
    std::string message;
    friend bool operator==(const Resolved&, const Resolved&) = default;
};
// {"message":M,"type":"log"}: a line for app.log only.
struct Log {
    std::string message;
    friend bool operator==(const Log&, const Log&) = default;
};
}  // namespace engine_event

using EngineEvent = std::variant<engine_event::HistoryChanged, engine_event::Skipped, engine_event::Problem,
                                 engine_event::Resolved, engine_event::Log>;

// What the application does with each event, on the thread the engine calls from (several at once).
using EngineEventHandler = std::function<void(const EngineEvent& event)>;

// The event of one text; none for a text that isn't JSON, a type this program doesn't know, or an
// event without the members its type needs.
std::optional<EngineEvent> decode_engine_event(std::string_view event_json);

// What the user is told of a copy left out: for its size, with the limit ("A copied text was left
// out: texts over 8 MiB aren't recorded"), or as unreadable; none for files and concealed content,
// which are left out by design, and for a copy a problem event tells of.
std::optional<std::string> skipped_copy_text(const engine_event::Skipped& skipped);

}  // namespace tavrin
