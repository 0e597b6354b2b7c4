#include "features/shell/quit_win.hpp"

#include <windows.h>

#include <algorithm>

#include <fmt/format.h>

#include "base/start_thread.hpp"
#include "engine/engine.hpp"
#include "features/recording/recording_control.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/dialogs.hpp"
#include "platform/sys/process_end_win.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin {

namespace {

void ask_gui_to_stop(Core& core) {
    core.quit.stop_gui.store(true);
    const HWND main = reinterpret_cast<HWND>(core.window.load());
    const DWORD thread = main != nullptr ? GetWindowThreadProcessId(main, nullptr) : 0;
    if (thread == 0 || thread == GetCurrentThreadId()) return;
    // A modal dialog of the GUI thread (a file or folder chooser, a question) holds its frame open.
    close_dialogs_of_thread(thread);
    request_repaint(core);  // wakes its loop, which then sees stop_gui
}

bool wait_for_gui(Core& core, std::chrono::milliseconds limit) {
    const HWND main = reinterpret_cast<HWND>(core.window.load());
    // No GUI yet: it stops before its first frame (app_tick looks at stop_gui first).
    if (main == nullptr) return true;
    if (core.quit.gui_stopped.is_set()) return true;
    // Called on the GUI thread itself only where it doesn't draw any more.
    if (GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) return core.quit.gui_stopped.is_set();
    return wait_answering_sent_messages(core.quit.gui_stopped, limit);
}

// The engine's words for what isn't saved, as the quit tells them.
UnsavedAtQuit unsaved_at_quit(const UnsavedSummary& summary) {
    const UnsavedWords words = describe_unsaved(summary);
    return {words.what, words.plural, summary.error};
}

// How often the question looks whether everything is saved, in its ticks of about 250 ms, and after
// how many it asks the engine to try again (its own tries wait longer and longer).
constexpr int kQuestionTicksPerTry = 8;
// How long Try Again waits for the try it asks for before the question comes back.
constexpr std::chrono::milliseconds kTryAgainWait{5000};
constexpr int kTryAgainId = 101;
constexpr int kQuitAnywayId = 102;

}  // namespace

void ask_about_unsaved(Core& core, const UnsavedAtQuit& first, const QuestionWatch& watch) {
    Engine* engine = core.engine.engine.get();
    if (engine == nullptr) return;
    UnsavedAtQuit unsaved = first;
    for (;;) {
        const UnsavedQuestionTexts texts = unsaved_question_texts(unsaved);
        SelfEndingQuestion question;
        question.title = texts.title;
        question.instruction = texts.instruction;
        question.content = texts.content;
        question.buttons = {{kTryAgainId, std::string(kTryAgainLabel)}, {kQuitAnywayId, std::string(kQuitAnywayLabel)}};
        log_line(kAppLog, fmt::format("quit: {} {} not saved; asking what to do", unsaved.what,
                                      unsaved.plural ? "are" : "is"));
        int ticks = 0;
        question.ends_by_itself = [&] {
            if (core.quit.session_ending.load()) return true;
            if (++ticks % kQuestionTicksPerTry == 0) engine->save_again();
            return !engine->unsaved().has_value();
        };
        question.shown = watch.shown;
        if (watch.open) watch.open(true);
        const int answer = ask_until_answered(nullptr, question);
        if (watch.open) watch.open(false);
        if (answer != kTryAgainId || core.quit.session_ending.load()) {
            if (answer == kQuitAnywayId) log_line(kAppLog, "quit anyway: " + unsaved.what + " not saved");
            return;
        }
        engine->save_again();
        (void)engine->wait_for_saves(kTryAgainWait);
        const std::optional<UnsavedSummary> now = engine->unsaved();
        if (!now) return;
        unsaved = unsaved_at_quit(*now);
    }
}

void save_before_session_end(Core& core) {
    if (!core.quit.asking_user.load() || core.engine.engine == nullptr) return;
    (void)core.engine.engine->close(kSessionEndLimits.engine);
}

bool wait_answering_sent_messages(const QuitSignal& signal, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (signal.is_set()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return signal.is_set();
        const auto nap = std::min(left, std::chrono::milliseconds(20));
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(nap.count()), QS_SENDMESSAGE, 0);
        MSG message;
        // Handles the messages other threads sent, nothing posted.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

QuitSteps quit_steps(Core& core) {
    QuitSteps s;
    s.stop_recording = [&core](std::chrono::milliseconds limit) { recording::stop_recording_and_wait(core, limit); };
    s.ask_gui_to_stop = [&core] { ask_gui_to_stop(core); };
    s.stop_gui = [&core](std::chrono::milliseconds limit) { return wait_for_gui(core, limit); };
    s.save_before_end = [&core](std::chrono::milliseconds limit) -> std::optional<UnsavedAtQuit> {
        if (core.engine.engine == nullptr) return std::nullopt;
        const std::optional<UnsavedSummary> unsaved = core.engine.engine->stop_changes_and_save(limit);
        if (!unsaved) return std::nullopt;
        return unsaved_at_quit(*unsaved);
    };
    s.write_prefs = [&core](std::chrono::milliseconds limit) { return core.prefs_writes.wait_written(limit); };
    s.close_engine = [&core](std::chrono::milliseconds limit) {
        return core.engine.engine == nullptr || core.engine.engine->close(limit);
    };
    s.log = [](std::string_view line) { log_line(kAppLog, line); };
    s.release_instance = [&core] {
        const std::function<void()>* release = core.quit.release_instance.get();
        if (release != nullptr && *release) (*release)();
    };
    return s;
}

void request_quit(Core& core) {
    if (core.snapshot || core.quit.begun.load()) return;
    if (post_to_shell(core, ShellMessage::Quit)) return;
    if (const std::optional<QuitOutcome> outcome = run_quit(core.quit, quit_steps(core)))
        end_process_after_quit(outcome->gui_stopped);
}

void end_process_after_quit(bool gui_stopped) {
    if (!gui_stopped) end_process(kEndCutShortExitCode);
    const auto stand_by = [] {
        Sleep(static_cast<DWORD>(kProcessEndGrace.count()));
        end_process(kEndCutShortExitCode);
    };
    (void)start_detached_thread("quit-watch", stand_by);  // without it, the main thread alone ends the process
}

bool wait_for_quit_end(Core& core) {
    core.quit.gui_stopped.set();
    request_quit(core);
    return wait_for_quit_steps(core.quit, kQuitEndWait) && core.quit.shell_ended.wait_for(kProcessEndGrace);
}

}  // namespace tavrin
