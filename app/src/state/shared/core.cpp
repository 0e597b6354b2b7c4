#include "state/shared/core.hpp"

#include <utility>

#include <fmt/format.h>

#include "platform/folders/folders.hpp"
#include "platform/version/version.hpp"
#include "state/shared/installed_note.hpp"

namespace tavrin {

Core::Core(std::filesystem::path data_dir_in, EngineClient engine_in, Prefs prefs_in, UiEventSender events_in,
           bool snapshot_in, std::optional<InstalledNote> installed_note, JobQueue::StartWorker prefs_workers)
    : data_dir(std::move(data_dir_in)),
      engine(std::move(engine_in)),
      prefs(std::move(prefs_in)),
      events(std::move(events_in)),
      update(UpdateState{.installed_note = std::move(installed_note)}),
      snapshot(snapshot_in),
      view(View::Hidden),
      prefs_writes(
          std::move(prefs_workers),
          [dir = data_dir](const Prefs& p) {
              Status<std::string> saved = save_prefs(p, dir);
              // Logged beside the write, which needs nothing of Core: only the report below does.
              if (!saved) log_line(kAppLog, fmt::format("couldn't save the preferences: {}", saved.error()));
              return saved;
          },
          [this](const Status<std::string>& written) {
              send_ui_event(*this, ui_event::PrefsWritten{written ? std::string() : written.error()});
          }) {}

std::shared_ptr<Core> new_core(EngineClient engine, Prefs prefs, std::filesystem::path data_dir,
                               UiEventSender events, bool snapshot) {
    // The installer writes the bare version into "to", not the version text with the build.
    auto note = read_installed_note(installed_json_path(), kVersion);
    return std::make_shared<Core>(std::move(data_dir), std::move(engine), std::move(prefs), std::move(events),
                                  snapshot, std::move(note));
}

bool request_repaint(const Core& core) {
    const RepaintRequest* repaint = core.ctx.get();
    if (!repaint || !*repaint) return false;
    (*repaint)();
    return true;
}

bool set_repaint_request(Core& core, RepaintRequest repaint) { return core.ctx.fill(std::move(repaint)); }

void send_ui_event(const Core& core, UiEvent event) {
    core.events.with([&](const UiEventSender& sender) { sender.send(std::move(event)); });
    // After the events lock is released: the repaint may run GUI toolkit code.
    request_repaint(core);
}

Prefs current_prefs(const Core& core) { return core.prefs.get(); }

void change_prefs(Core& core, const std::function<void(Prefs&)>& change) {
    std::optional<std::pair<Prefs, std::uint64_t>> to_write;
    core.prefs.with([&](Prefs& p) {
        change(p);
        // Numbered under the lock, so that the writes follow the changes' order however the asks come.
        if (!core.snapshot) to_write.emplace(p, core.prefs_writes.number_change());
    });
    // Asked once the lock is let go: the writer takes locks of its own, and with no thread to write on
    // it writes, logs and tells the GUI here.
    if (to_write) core.prefs_writes.ask(std::move(to_write->first), to_write->second);
}

bool is_recording(const Core& core) {
    return core.recording.with([](const std::optional<RecordingHandle>& handle) {
        return handle.has_value() && handle->finished && !handle->finished->load();
    });
}

bool claim_capture(Core& core) { return !core.capturing.exchange(true); }

void release_capture(Core& core) { core.capturing.store(false); }

View current_view(const Core& core) { return core.view.get(); }

void set_view(Core& core, View view) { core.view.set(view); }

CoreSlot& process_core_slot() {
    // Never destroyed: threads that outlive main (the engine's poll thread, window procedures)
    // may still read it while the process ends.
    static CoreSlot* slot = new CoreSlot();
    return *slot;
}

bool publish_core(std::shared_ptr<Core> core) { return process_core_slot().fill(std::move(core)); }

void on_engine_event_in(const CoreSlot& slot, const EngineEvent& event) {
    // The engine has no log of its own: its problems (a damaged file kept aside, a failed save) go to app.log.
    if (const auto* problem = std::get_if<engine_event::Problem>(&event)) {
        log_line(kAppLog, problem->message);
    } else if (const auto* resolved = std::get_if<engine_event::Resolved>(&event)) {
        log_line(kAppLog, resolved->message);
    } else if (const auto* line = std::get_if<engine_event::Log>(&event)) {
        log_line(kAppLog, line->message);
    } else if (std::holds_alternative<engine_event::HistoryChanged>(event)) {
        const std::shared_ptr<Core>* core = slot.get();
        if (core && *core) send_ui_event(**core, ui_event::HistoryChanged{});
    } else if (const auto* skipped = std::get_if<engine_event::Skipped>(&event)) {
        // A copy left out by design (files, concealed content) is not news; one too large or unreadable is,
        // on the list's line until seen.
        const std::optional<std::string> text = skipped_copy_text(*skipped);
        if (!text) return;
        log_line(kAppLog, *text);
        const std::shared_ptr<Core>* core = slot.get();
        if (core && *core) send_ui_event(**core, ui_event::Error{*text, {}});
    }
}

void on_engine_event(const EngineEvent& event) { on_engine_event_in(process_core_slot(), event); }

}  // namespace tavrin
