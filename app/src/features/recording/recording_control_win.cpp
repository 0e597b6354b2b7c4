// The real steps of recording control: the shell thread claims the capture slot and starts the
// "record-select" thread; the "recording" thread runs the recorder with COM and Media Foundation;
// the finish callback goes through the shell for the notice, the clipboard and the thumbnail.
#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include "base/geometry_win.hpp"
#include "base/os_error.hpp"
#include "base/start_thread.hpp"
#include "features/capture/file_drop.hpp"
#include "features/capture/overlay.hpp"
#include "features/capture/screenshot.hpp"
#include "features/recording/mp4_writer.hpp"
#include "features/recording/probe_win.hpp"
#include "features/recording/recorder.hpp"
#include "features/recording/recorder_source_win.hpp"
#include "features/recording/recording_control_win.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/explorer.hpp"
#include "platform/sys/known_folders.hpp"
#include "platform/sys/monitor_win.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin::recording {

namespace {

// Gives back none when the thread runs, else the system's words for the error. The thread is
// detached, so nobody can join it; a recording's end is followed through its finished flag
// instead.
std::optional<std::string> launch_named(const char* name, std::function<void()> body) {
    auto started = start_detached_thread(name, std::move(body));
    if (!started) return os_error_words(error_code_text(started.error()));
    return std::nullopt;
}

void post_refresh(const Core& core) { post_to_shell(core, ShellMessage::RefreshTrayIcon); }

PixelRect monitor_under_pointer() {
    // Zeroed first, so the lookup has a defined point even if GetCursorPos fails.
    POINT at{};
    GetCursorPos(&at);
    return monitor_at(from_point(at)).area;
}

std::optional<Picture> first_frame(const std::filesystem::path& video) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_FULL))) return std::nullopt;
    Result<recording::ProbeReport, std::string> report = recording::probe_video(video, std::nullopt, true);
    // Pairs with the successful MFStartup above, so it comes before the report is looked at and
    // runs on both ways out.
    MFShutdown();
    if (!report || !report.value().picture) return std::nullopt;
    return std::move(*report.value().picture);
}

// Builds the steps for run_recording_thread, which calls start_media, record and stop_media in
// that order on one thread.
RecordingThreadSteps real_thread_steps() {
    RecordingThreadSteps s;
    s.start_media = []() -> std::optional<std::string> {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // never uninitialised on this thread
        const HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
        if (FAILED(hr)) {
            // The code goes to the log only; the user gets the sentence returned below, which
            // travels as the start report.
            log_line(kCaptureLog, "Media Foundation didn't start: " +
                                      recording::windows_error_text({static_cast<std::int32_t>(hr)}));
            return std::string(kNoMediaFoundationText);
        }
        return std::nullopt;
    };
    // Balances the MFStartup in start_media, once the recorder has returned and its writer is
    // gone.
    s.stop_media = [] { MFShutdown(); };
    s.record = record_screen;
    s.log = [](std::string_view line) { log_line(kCaptureLog, line); };
    return s;
}

// `started` is set to false first, so a missing core counts as a worker that didn't start.
void start_select_worker(std::shared_ptr<Core> core, bool& started) {
    started = false;
    if (core == nullptr) return;
    // The worker's lambda holds its own shared_ptr, which keeps Core alive until the thread's body
    // ends. launch_named returns an error text, so having no value means success.
    started = !launch_named("record-select", [core] { record_select_thread_main(*core); }).has_value();
}

}  // namespace

// Binds the real steps and the thread name to start_recording_with, and blocks the caller for up
// to kStartReportLimit. The cells must be the ones already entered as starting, or a quit would
// watch a different recording.
Result<RecordingHandle, std::string> start_recording(RecordRequest request, RecordingFinished finished,
                                                     RecordingHandle cells) {
    return start_recording_with(
        std::move(request), std::move(finished), real_thread_steps(),
        [](std::function<void()> body) { return launch_named("recording", std::move(body)); }, kStartReportLimit,
        std::move(cells));
}

// The callback runs on the recording thread, usually long after the worker that made it has
// returned. It keeps the area by value but Core by reference, so Core must outlive it.
RecordingFinished on_recording_finished(Core& core, PixelRect area) {
    return [&core, area](RecordResult result) {
        // Built anew for each call; finish_recording uses the steps before it returns, so they can
        // be local.
        FinishSteps s;
        s.refresh_tray = [&core] { post_refresh(core); };
        s.notice = [&core](std::string_view title, std::string_view text, NoticeAction action) {
            post_notice(core, title, text, std::move(action));
        };
        s.prefs = [&core] { return current_prefs(core); };
        s.copy_file = [&core](const std::filesystem::path& path) { return copy_file_to_clipboard(core, path); };
        s.reveal = [](const std::filesystem::path& path) { show_in_explorer(path); };
        s.first_frame = first_frame;
        s.thumbnail = [&core](FinishedCapture capture, std::uint32_t seconds) {
            request_thumbnail(core, std::move(capture), seconds);
        };
        finish_recording(s, area, std::move(result));
    };
}

void record_select_thread_main(Core& core) {
    RecordSelectSteps s;
    s.screen_refusal = screen_recording_refusal;
    s.prefs = [&core] { return current_prefs(core); };
    s.monitor_under_pointer = monitor_under_pointer;
    // A cancelled choice becomes none, on which run_record_select gives the capture slot back
    // without a notice.
    s.select = []() -> std::optional<PixelRect> {
        std::optional<AreaSelection> chosen = select_area(SelectionMode::Record);
        if (!chosen) return std::nullopt;
        return chosen->rect;
    };
    s.default_folder = [] { return recordings_folder(); };
    s.local_time = [] { return local_time_now(); };
    s.start = [](RecordRequest request, RecordingFinished finished, RecordingHandle cells) {
        return start_recording(std::move(request), std::move(finished), std::move(cells));
    };
    // Hands over Core itself and nothing from `s`, which is gone once this function returns while
    // the recording goes on.
    s.on_finished = [&core](PixelRect area) { return on_recording_finished(core, area); };
    s.notice = [&core](std::string_view title, std::string_view text, NoticeAction action) {
        post_notice(core, title, text, std::move(action));
    };
    s.refresh_tray = [&core] { post_refresh(core); };
    run_record_select(core, s);
}

// The lambdas may refer to the caller's shared_ptr because toggle_recording_with calls them before
// it returns; the worker gets a copy of its own.
void toggle_recording(const std::shared_ptr<Core>& core) {
    ToggleSteps s;
    s.begin_capture = [&core] { return begin_capture(*core); };
    // A false answer makes toggle_recording_with release the slot that begin_capture claimed, and
    // beep.
    s.start_select = [&core] {
        bool started = false;
        start_select_worker(core, started);
        return started;
    };
    s.beep = [] { MessageBeep(MB_OK); };
    toggle_recording_with(*core, s);
}

}  // namespace tavrin::recording
