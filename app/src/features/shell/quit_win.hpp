// The quit on Windows (features/shell/quit.hpp): asking for it from any thread, its steps, waiting
// for its end on a window's thread, and how the process ends after it.
#pragma once

#include <chrono>
#include <functional>

#include "features/shell/quit.hpp"
#include "platform/sys/dialogs.hpp"
#include "state/shared/core.hpp"

namespace tavrin {

// The main thread waits this long at most for the quit to be over: its waits one after the other.
inline constexpr std::chrono::milliseconds kQuitEndWait =
    kQuitLimits.recording + kQuitLimits.gui + kQuitLimits.prefs + kQuitLimits.engine + std::chrono::seconds(5);
// A window thread given WM_ENDSESSION waits this long at most: Windows may end the process as soon as
// it returns.
inline constexpr std::chrono::milliseconds kSessionEndWait =
    kSessionEndLimits.recording + kSessionEndLimits.gui + kSessionEndLimits.prefs + kSessionEndLimits.engine +
    std::chrono::seconds(1);
// Once the quit is over, the process ends within this: the shell thread ends, then the main thread
// ends the process; should either hang, the stand-by ends it.
inline constexpr std::chrono::milliseconds kProcessEndGrace{10'000};

// Any thread: starts the quit unless it began. The shell thread runs it (Quit is posted to its
// window); without a shell window it runs here, on the calling thread. Nothing in snapshot mode.
void request_quit(Core& core);

// The steps that need no shell window: the recording, the GUI thread, the engine, app.log and the
// single-instance name.
QuitSteps quit_steps(Core& core);

// What the shell window shows of the quit's question: `open` as each question opens and closes (a
// later start finds the copy that asks by it), `shown` with the question's window once on screen and
// null as it goes.
struct QuestionWatch {
    std::function<void(bool open)> open;
    std::function<void(WindowHandle question)> shown;
};

// The shell thread's ask_about_unsaved: a question with Try Again and Quit Anyway, which ends by
// itself once everything is saved (the engine is asked to try again every two seconds meanwhile) or
// the Windows session ends. Try Again tries at once and asks again with what is still unsaved.
void ask_about_unsaved(Core& core, const UnsavedAtQuit& unsaved, const QuestionWatch& watch = {});

// The Windows session ends while the quit's question is open below this call: the process may end as
// soon as the window procedure returns, so the engine's last save runs here, and its log line says
// what is lost. Nothing when no question is open.
void save_before_session_end(Core& core);

// On a window's thread: waits at most `limit` for `signal` while answering what other threads send
// this thread's windows (a frame of the GUI may be waiting for the shell to answer). True once set.
bool wait_answering_sent_messages(const QuitSignal& signal, std::chrono::milliseconds limit);

// The thread that ran the quit, once it is over. When the GUI thread stopped, the main thread ends
// the process (wait_for_quit_end) and this only stands by, for kProcessEndGrace, in case that hangs;
// when it didn't stop, it can't, and this ends the process now. Both ends are end_process with
// kEndCutShortExitCode: no static destructor or library detach runs, and none can hold them up.
void end_process_after_quit(bool gui_stopped);

// The main thread once its GUI loop returned, however it ended: the GUI's part of the quit is over,
// the quit runs (asked here unless it began), and this waits for it to be over and then for the
// shell thread's end, each within its limit. True when both came in time: the process may then end
// with 0 (end_process); no thread of ours is left that posts to a window or uses the engine.
bool wait_for_quit_end(Core& core);

}  // namespace tavrin
