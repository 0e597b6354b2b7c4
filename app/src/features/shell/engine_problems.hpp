// The engine's problem events shown to the user, not only written to app.log: each goes on the
// history list's error line, and while the list is not on screen the first problem of each kind
// also shows a balloon. A problem that lasts (a copy or a change not saved) stays on the line until
// the engine's "resolved" event of its kind; any other stays until the list has been on screen with
// it. A failed request is left to its caller, which shows the reply's error itself. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "state/engine_client/engine_event.hpp"
#include "state/shared/core.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

// Save: a copy not recorded or not saved; Change: a change the user made, in force but not saved;
// Settings: settings.json couldn't be used, so stand-ins are in force. Prefs and Logs are the
// application's own: windows-settings.json couldn't be used at start, and a log of the Logs folder
// is someone else's file.
enum class ProblemKind : std::uint8_t { Save, Change, Open, Watch, Request, Other, Prefs, Settings, Logs };

// The kind of an event's "kind" text; an unknown or missing one is Other (still shown).
ProblemKind problem_kind_of(std::string_view kind);

// The balloon's title for a kind of problem; none for Request.
std::optional<std::string_view> problem_notice_title(ProblemKind kind);

// Whether a problem of the kind stays in force until the engine says it is over: a copy or a
// change that couldn't be saved is unsaved until a save succeeds.
bool problem_lasts(ProblemKind kind);

// The balloon's title when the problem its kind's balloon told of is over.
inline constexpr std::string_view kResolvedNoticeTitle = "Saved again";

// Shows a balloon (post_notice on Windows, through notice_poster); `rest` says whether the text is on
// the list's line already.
using ProblemNoticePoster =
    std::function<void(const Core& core, std::string_view title, std::string_view text, NoticeRest rest)>;

// The program's poster: post_notice with the action. (Windows only.)
ProblemNoticePoster notice_poster(NoticeAction action);

// The problem's sentence goes to the list's error line; while the list is not on screen and no
// balloon of its kind was shown in this run, a balloon says it too, whose text is on the line already.
void report_engine_problem(Core& core, const engine_event::Problem& problem, const ProblemNoticePoster& post);

// The lasting problems of the event's kind are over: their line goes. When a balloon told of them
// and the list is not on screen, a balloon says the event's sentence, which is on no line yet; the
// next problem of the kind gets a balloon again.
void report_engine_resolved(Core& core, const engine_event::Resolved& resolved, const ProblemNoticePoster& post);

// The preferences file found unusable at start (load_prefs_reporting), told the same way once the
// shell window exists: the list's error line, and a balloon of its own.
void report_prefs_problem(Core& core, std::string_view message, const ProblemNoticePoster& post);

// The logs found at start to be no logs of the program's own (logs_left_alone), told the same way.
void report_logs_problem(Core& core, std::string_view message, const ProblemNoticePoster& post);

// The engine's event handler from the moment the engine opens: every event goes to `plain`
// (on_engine_event: app.log, HistoryChanged) at once; the problems and their ends also reach the
// user, those of the opening (a damaged file kept aside) once `start_reporting` is given Core after
// the shell window, which shows the balloons, exists.
class EngineEventRelay {
public:
    explicit EngineEventRelay(ProblemNoticePoster post, EngineEventHandler plain = on_engine_event)
        : post_(std::move(post)), plain_(std::move(plain)) {}
    void handle(const EngineEvent& event);
    void start_reporting(const std::shared_ptr<Core>& core);

private:
    using Told = std::variant<engine_event::Problem, engine_event::Resolved>;
    void report(Core& core, const Told& event);

    std::mutex mutex_;
    std::vector<Told> waiting_;  // events before start_reporting, in order
    std::weak_ptr<Core> core_;   // weak: Core owns the engine, which owns this relay
    bool reporting_ = false;
    ProblemNoticePoster post_;
    EngineEventHandler plain_;
};

// The handler for start_engine that hands every event to the relay.
EngineEventHandler relay_handler(const std::shared_ptr<EngineEventRelay>& relay);

}  // namespace tavrin
