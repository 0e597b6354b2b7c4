#include "features/shell/engine_problems.hpp"

namespace tavrin {

namespace {

std::uint32_t kind_bit(ProblemKind kind) { return 1u << static_cast<std::uint32_t>(kind); }

void report_problem(Core& core, ProblemKind kind, std::string_view kind_text, std::string_view message,
                    const ProblemNoticePoster& post) {
    const std::optional<std::string_view> title = problem_notice_title(kind);
    if (!title || message.empty()) return;
    send_ui_event(core, ui_event::Error{std::string(message),
                                        problem_lasts(kind) ? std::string(kind_text) : std::string(),
                                        kind == ProblemKind::Settings});
    if (current_view(core) == View::List) return;  // the line is on screen
    // One balloon per kind and run: a read-only folder fails every copy, and says so once.
    const std::uint32_t bit = kind_bit(kind);
    if ((core.problem_notices.fetch_or(bit) & bit) != 0) return;
    if (post) post(core, *title, message, NoticeRest::OnList);
}

}  // namespace

ProblemKind problem_kind_of(std::string_view kind) {
    if (kind == "save") return ProblemKind::Save;
    if (kind == "change") return ProblemKind::Change;
    if (kind == "open") return ProblemKind::Open;
    if (kind == "settings") return ProblemKind::Settings;
    if (kind == "watch") return ProblemKind::Watch;
    if (kind == "request") return ProblemKind::Request;
    return ProblemKind::Other;
}

std::optional<std::string_view> problem_notice_title(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::Save: return "A copy couldn't be saved";
        case ProblemKind::Change: return "A change couldn't be saved";
        case ProblemKind::Open: return "There was a problem with the history files";
        case ProblemKind::Watch: return "The clipboard couldn't be read";
        case ProblemKind::Request: return std::nullopt;
        case ProblemKind::Prefs: return "Your preferences couldn't be read";
        case ProblemKind::Settings: return "Your history settings couldn't be read";
        case ProblemKind::Logs: return "A log is left as it is";
        case ProblemKind::Other: break;
    }
    return "The clipboard history ran into a problem";
}

bool problem_lasts(ProblemKind kind) { return kind == ProblemKind::Save || kind == ProblemKind::Change; }

void report_engine_problem(Core& core, const engine_event::Problem& problem, const ProblemNoticePoster& post) {
    report_problem(core, problem_kind_of(problem.kind), problem.kind, problem.message, post);
}

void report_engine_resolved(Core& core, const engine_event::Resolved& resolved, const ProblemNoticePoster& post) {
    const ProblemKind kind = problem_kind_of(resolved.kind);
    if (!problem_lasts(kind)) return;
    send_ui_event(core, ui_event::Resolved{resolved.kind});
    const std::uint32_t bit = kind_bit(kind);
    const bool told = (core.problem_notices.fetch_and(~bit) & bit) != 0;
    if (!told || resolved.message.empty() || current_view(core) == View::List) return;
    if (post) post(core, kResolvedNoticeTitle, resolved.message, NoticeRest::ToList);
}

void report_prefs_problem(Core& core, std::string_view message, const ProblemNoticePoster& post) {
    report_problem(core, ProblemKind::Prefs, {}, message, post);
}

void report_logs_problem(Core& core, std::string_view message, const ProblemNoticePoster& post) {
    report_problem(core, ProblemKind::Logs, {}, message, post);
}

void EngineEventRelay::report(Core& core, const Told& event) {
    if (const auto* resolved = std::get_if<engine_event::Resolved>(&event)) {
        report_engine_resolved(core, *resolved, post_);
    } else {
        report_engine_problem(core, std::get<engine_event::Problem>(event), post_);
    }
}

void EngineEventRelay::handle(const EngineEvent& event) {
    if (plain_) plain_(event);
    Told told;
    if (const auto* problem = std::get_if<engine_event::Problem>(&event)) {
        told = *problem;
    } else if (const auto* resolved = std::get_if<engine_event::Resolved>(&event)) {
        told = *resolved;
    } else {
        return;
    }
    std::shared_ptr<Core> core;
    {
        std::lock_guard lock(mutex_);
        if (!reporting_) {
            // Over before the user could be told: neither the problem nor its end is said.
            if (const auto* resolved = std::get_if<engine_event::Resolved>(&told)) {
                std::erase_if(waiting_, [&](const Told& w) {
                    const auto* problem = std::get_if<engine_event::Problem>(&w);
                    return problem != nullptr && problem->kind == resolved->kind;
                });
            } else {
                waiting_.push_back(std::move(told));
            }
            return;
        }
        core = core_.lock();
    }
    if (core) report(*core, told);
}

void EngineEventRelay::start_reporting(const std::shared_ptr<Core>& core) {
    std::vector<Told> waiting;
    {
        std::lock_guard lock(mutex_);
        core_ = core;
        reporting_ = true;
        waiting = std::exchange(waiting_, {});
    }
    for (const Told& event : waiting) report(*core, event);
}

EngineEventHandler relay_handler(const std::shared_ptr<EngineEventRelay>& relay) {
    return [relay](const EngineEvent& event) { relay->handle(event); };
}

}  // namespace tavrin
