// Core: the one state object shared by the GUI thread and every background thread. Each lock
// guards one field and is held only while that field is read, copied or changed; nobody holds
// two of them at once. Window handles and the capture flag are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "state/engine_client/engine_event.hpp"
#include "state/engine_client/engine_owner.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shared/finished_capture.hpp"
#include "state/shared/job_queue.hpp"
#include "state/shared/locked.hpp"
#include "state/shared/once_slot.hpp"
#include "state/shared/prefs_writes.hpp"
#include "state/shared/quit_state.hpp"
#include "state/shared/recording_handle.hpp"
#include "state/shared/ui_event.hpp"
#include "state/shared/update_state.hpp"

namespace tavrin {

// The GUI toolkit's plain repaint request; wakes the GUI thread's event loop. Callable from any
// thread. The GUI application's creator provides it once the main window exists.
using RepaintRequest = std::function<void()>;

// A window handle kept as an opaque number (0 = none), so this portable state holds no
// system type.
using WindowId = std::uintptr_t;

struct Core {
    // `prefs_workers` start the threads the preferences file is written on (a test hands its own).
    Core(std::filesystem::path data_dir, EngineClient engine, Prefs prefs, UiEventSender events, bool snapshot,
         std::optional<InstalledNote> installed_note,
         JobQueue::StartWorker prefs_workers = detached_workers("prefs-saver"));
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    const std::filesystem::path data_dir;
    const EngineClient engine;  // used by every thread without a lock of the application
    Locked<Prefs> prefs;        // each change is numbered under the lock, handed to prefs_writes after it
    Locked<UiEventSender> events;
    OnceSlot<RepaintRequest> ctx;  // filled once by the GUI
    std::atomic<WindowId> window{0};  // main window
    std::atomic<WindowId> shell{0};   // the shell thread's hidden window
    std::atomic<WindowId> target{0};  // where a chosen item is pasted
    std::atomic<WindowId> preview{0};  // the Preview window, once the GUI made it
    // The capture the Preview is asked to show: the shell thread (the thumbnail's click) fills it,
    // the Preview's next frame empties it; the newest request wins.
    Locked<std::optional<FinishedCapture>> preview_request;
    Locked<std::vector<Shortcut>> refused;  // shortcuts another program holds
    Locked<std::optional<RecordingHandle>> recording;
    Locked<RecordingStart> recording_start;
    Locked<UpdateState> update;
    const bool snapshot;
    Locked<View> view;
    // Counts the requests to show a view (request_view): asking again for the view already shown
    // moves it on, so the GUI brings that window forward again.
    std::atomic<std::uint64_t> view_requests{0};
    std::atomic<bool> capturing{false};
    // The kinds of engine problem already told with a balloon in this run, one bit each
    // (features/shell/engine_problems.hpp).
    std::atomic<std::uint32_t> problem_notices{0};
    // Pastes run one at a time in the order asked: each puts its item on the clipboard, waits for
    // the keys and types Ctrl+V before the next one touches the clipboard.
    JobQueue pastes{detached_workers("paste")};
    QuitState quit;
    // Writes windows-settings.json on "prefs-saver" threads; each write's outcome goes to app.log
    // (a failure, with the write) and to the GUI (UiEvent PrefsWritten, the report). Last: it goes
    // first, waiting for what is asked while everything a report reaches is still there; a write
    // that outlasts that wait reports to nobody.
    PrefsWrites prefs_writes;
};

// Builds Core; the update state starts Idle with the after-update note of installed.json, kept
// only when its "to" is this program's version.
std::shared_ptr<Core> new_core(EngineClient engine, Prefs prefs, std::filesystem::path data_dir,
                               UiEventSender events, bool snapshot);

// Delivers one event to the GUI and, once the GUI exists, asks it to repaint. Never waits for the
// GUI; an event for a GUI that has gone is dropped. Events sent before the GUI exists wait for its
// first frame.
void send_ui_event(const Core& core, UiEvent event);

// Asks the GUI to repaint when it exists; false when it does not exist yet.
bool request_repaint(const Core& core);

// Fills the GUI context slot; a second fill is ignored (false).
bool set_repaint_request(Core& core, RepaintRequest repaint);

Prefs current_prefs(const Core& core);

// Changes the live preferences under their lock and, once it is let go, asks prefs_writes for the
// file, never waiting for it (but when no thread could be started for it: then it is written here,
// unless a write runs, which takes it too).
// A failed write is logged to app.log as "couldn't save the preferences: {}" and told to the GUI;
// the change stays in effect for this run. Snapshot mode writes no file.
void change_prefs(Core& core, const std::function<void(Prefs&)>& change);

// A recording handle is stored and has not finished.
bool is_recording(const Core& core);

// One capture at a time: true when this call took the flag.
bool claim_capture(Core& core);
void release_capture(Core& core);

View current_view(const Core& core);
void set_view(Core& core, View view);

// The process-wide Core slot, for code that receives no context (the engine's event callback).
// Filled once by start-up; never emptied or replaced.
using CoreSlot = OnceSlot<std::shared_ptr<Core>>;
CoreSlot& process_core_slot();
// False, and the reference dropped, when the slot was filled before.
bool publish_core(std::shared_ptr<Core> core);

// The engine's event handler: HistoryChanged becomes the UiEvent HistoryChanged; a Problem, a
// Resolved or a Log a line in app.log (features/shell/engine_problems.hpp shows the first two to the
// user too). Keeps no state; safe on several threads at once.
void on_engine_event(const EngineEvent& event);
void on_engine_event_in(const CoreSlot& slot, const EngineEvent& event);

}  // namespace tavrin
