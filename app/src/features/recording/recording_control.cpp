/*
 * Carries a screen recording from the shortcut to the notice about the saved file, with the system
 * calls passed in as steps. The shortcut either sets the running recording's stop flag or starts a
 * worker, which gets the area, builds the request from the prefs and launches the recording
 * thread. Worker and recording thread then settle through one atomic claim who tells the user what
 * happened. Copies of a handle share their stop and finished flags, so shortcut, quit and recorder
 * act on the same recording.
 */
#include "features/recording/recording_control.hpp"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "features/capture/capture_files.hpp"
#include "features/capture/screenshot.hpp"

namespace tavrin::recording {

namespace {

constexpr std::uint8_t kPlaceholderGrey[4] = {48, 48, 52, 255};

// Swaps the claim in one atomic step and hands back the state it replaced in `before`. Whichever
// thread comes second therefore sees the other's mark; a separate load and store could let both of
// them tell the user, or neither.
bool exchange_claim(const std::shared_ptr<std::atomic<int>>& claim, StartClaim to, StartClaim& before) {
    before = static_cast<StartClaim>(claim->exchange(static_cast<int>(to)));
    return true;
}

}  // namespace

// A stored 0 or 45 takes the default branch, so the recorder gets a limit from 15 to 300 s
// whatever the prefs hold.
std::chrono::seconds record_time_limit(std::uint32_t stored) {
    switch (stored) {
        case 15: case 30: case 120: case 300: return std::chrono::seconds(stored);
        default: return std::chrono::seconds(60);
    }
}

std::uint32_t record_fps(std::uint32_t stored) { return stored == 60 ? 60 : 30; }

std::string recording_stem(const LocalTime& time) { return capture_stem(kRecordingWord, time); }

std::string recording_saved_text(std::chrono::nanoseconds duration, bool copied, const std::filesystem::path& file) {
    // The cast cuts, it doesn't round: 12.9 s reads as 12, and 0.4 s is cut to 0, then raised to
    // 1.
    const auto whole = std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const std::string folder = folder_display_name(file.parent_path());
    return std::to_string(whole) + " s \u00b7 " + (copied ? "Copied, and saved to " : "Saved to ") + folder +
           ". Click to show it.";
}

Picture placeholder_thumbnail(const PixelRect& area) {
    // Widened before subtracting, so edges far apart can't overflow. An inverted area gives a
    // negative size, which the clamp below lifts to the minimum.
    const std::int64_t w = std::int64_t{area.right} - area.left;
    const std::int64_t h = std::int64_t{area.bottom} - area.top;
    Picture p;
    // Each side is limited on its own, so the shape may change: 3840 × 1080 becomes 1920 × 1080.
    p.width = static_cast<std::uint32_t>(std::clamp<std::int64_t>(w, 16, 1920));
    p.height = static_cast<std::uint32_t>(std::clamp<std::int64_t>(h, 9, 1080));
    p.rgba.resize(std::size_t{p.width} * p.height * 4);
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) std::copy(kPlaceholderGrey, kPlaceholderGrey + 4, &p.rgba[i]);
    return p;
}

// Ends in one of two ways: a run whose start was never reported answers through the start report
// alone, a reported one through the claim and then the finish callback.
void run_recording_thread(RecordingJob job, const RecordingThreadSteps& steps) {
    RecorderRun run{err(std::string()), false};
    // When the media start fails, `reported` stays false, so the text reaches the waiter below,
    // and stop_media isn't called for a start that didn't succeed.
    if (std::optional<std::string> failed = steps.start_media()) {
        run.result = err(std::move(*failed));
    } else {
        run = steps.record(job.request, *job.cells.stop, *job.cells.recorded_ms, job.report);
        steps.stop_media();
    }
    // Set before anyone is told: from here the shortcut takes this recording as over, and a quit
    // no longer waits for it.
    job.cells.finished->store(true);
    if (!run.result) steps.log("recording failed: " + run.result.error());
    if (!run.reported) {
        // The start waiter tells the user about a recording that never started.
        job.report.send(run.result ? StartReport{} : StartReport{run.result.error()});
        return;
    }
    StartClaim before{};
    exchange_claim(job.claim, StartClaim::Ended, before);
    // A waiter that gave up has told the user already; a second notice would contradict it.
    if (before == StartClaim::Abandoned) return;
    // `before` is Waiting or Taken here. With Waiting, the start waiter finds Ended if its time
    // runs out, and keeps quiet.
    if (job.finished) job.finished(std::move(run.result));
}

Result<RecordingHandle, std::string> start_recording_with(RecordRequest request, RecordingFinished finished,
                                                           const RecordingThreadSteps& steps,
                                                           const ThreadLauncher& launch,
                                                           std::chrono::milliseconds limit, RecordingHandle cells) {
    auto [sender, receiver] = make_channel<StartReport>();
    auto claim = std::make_shared<std::atomic<int>>(static_cast<int>(StartClaim::Waiting));
    RecordingJob job{std::move(request), cells, std::move(sender), std::move(finished), claim};
    // A std::function needs a copyable callable, so the job travels behind a shared_ptr. The body
    // moves the job out and can therefore run only once.
    auto body = [job = std::make_shared<RecordingJob>(std::move(job)), steps]() mutable {
        run_recording_thread(std::move(*job), steps);
    };
    if (std::optional<std::string> failed = launch(std::move(body))) {
        cells.finished->store(true);  // no thread: a quit waiting for these cells must not wait in vain
        return err(std::move(*failed));
    }

    std::optional<StartReport> report;
    // Three outcomes follow: an empty report means started, a text means the recorder failed
    // before starting, and no report in time leaves the claim to decide.
    const RecvStatus status = receiver.recv_for(limit, &report);
    if (status == RecvStatus::Received && report && !report->has_value()) {
        StartClaim before{};
        exchange_claim(claim, StartClaim::Taken, before);
        // Sets the time in this copy of the handle, the one returned; the job's own copy was made
        // earlier.
        cells.started = std::chrono::steady_clock::now();
        return cells;
    }
    if (status == RecvStatus::Received && report && report->has_value()) return err(std::move(**report));
    cells.stop->store(true);  // a recorder that starts late ends at once
    StartClaim before{};
    exchange_claim(claim, StartClaim::Abandoned, before);
    if (before == StartClaim::Ended) {
        // It started and ended just as the wait ran out; its own callback has told the user.
        return cells;
    }
    return err(std::string(kDidntStartText));
}

// A handle stays in the slot after its recording ends, so the finished flag tells a running one
// from an old one. The stop is only asked for here; nothing waits for it.
void toggle_recording_with(Core& core, const ToggleSteps& steps) {
    const bool stopped = core.recording.with([](std::optional<RecordingHandle>& handle) {
        if (!handle || handle->finished->load()) return false;
        handle->stop->store(true);
        return true;
    });
    if (stopped) return;
    if (!steps.begin_capture()) {
        steps.beep();
        return;
    }
    if (!steps.start_select()) {
        release_capture(core);
        steps.beep();
    }
}

void stop_recording_and_wait(Core& core, std::chrono::milliseconds limit) {
    // From here on no recording starts; one that is starting is not in the recording slot yet (a
    // record-select worker stores it only once it started) and would be cut by the process's end.
    const std::optional<RecordingHandle> starting = core.recording_start.with([](RecordingStart& start) {
        start.closed = true;
        return start.starting;
    });
    // The slot stays locked while waiting: a record-select worker can't store a new recording
    // after the quit has begun.
    core.recording.with([&](std::optional<RecordingHandle>& handle) {
        // The same recording can be in here twice, if the worker stored it between the two locks;
        // setting its flag and waiting again does no harm.
        std::vector<RecordingHandle> waited;
        if (handle) waited.push_back(*handle);
        if (starting) waited.push_back(*starting);
        for (const RecordingHandle& h : waited) h.stop->store(true);
        // One deadline for both recordings together; when it passes, the wait is given up even if
        // one still runs.
        const auto until = std::chrono::steady_clock::now() + limit;
        for (const RecordingHandle& h : waited) {
            while (!h.finished->load()) {
                if (std::chrono::steady_clock::now() > until) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    });
}

// Runs with the capture slot already claimed by the shortcut, so every way out must call
// release_capture, or the slot would stay taken.
void run_record_select(Core& core, const RecordSelectSteps& steps) {
    if (const std::optional<std::string> refused = steps.screen_refusal()) {
        steps.notice(kCantRecordTitle, *refused, notice_action::None{});
        release_capture(core);
        steps.refresh_tray();
        return;
    }
    const Prefs before = steps.prefs();
    std::optional<PixelRect> area;
    if (before.recording.area == RecordArea::Screen) {
        area = steps.monitor_under_pointer();
    } else {
        area = steps.select();
        if (!area) {
            release_capture(core);
            return;
        }
    }
    // Read again, because the prefs may have changed while the area was being dragged; from the
    // first reading only the area choice counts.
    const RecordingPrefs prefs = steps.prefs().recording;
    const std::filesystem::path folder = capture_folder(prefs.folder, steps.default_folder);
    RecordRequest request;
    request.path = unique_capture_path(folder, recording_stem(steps.local_time()), "mp4");
    request.longest = record_time_limit(prefs.longest);
    request.area = *area;
    request.fps = record_fps(prefs.fps);
    request.half = prefs.half;
    request.pointer = prefs.pointer;
    request.audio = prefs.audio;
    request.frame = true;
    // Known to the quit before its thread starts, so that a quit meanwhile stops it and waits for it;
    // once the quit has begun, nothing starts.
    RecordingHandle cells;
    const bool may_start = core.recording_start.with([&cells](RecordingStart& start) {
        if (start.closed) return false;
        start.starting = cells;
        return true;
    });
    if (!may_start) {
        release_capture(core);
        return;
    }
    // Blocks until the start is reported or the wait runs out, with the capture slot still held.
    Result<RecordingHandle, std::string> started = steps.start(std::move(request), steps.on_finished(*area), cells);
    if (!started) {
        steps.notice(kCantRecordTitle, started.error(), notice_action::None{});
    } else {
        core.recording.set(std::move(started).value());
    }
    // Only now: stored first, the recording is in one of the two slots the quit looks at all along.
    core.recording_start.with([&cells](RecordingStart& start) {
        // The stop flag's identity shows whether the entry is this worker's own; another one is
        // left alone.
        if (start.starting && start.starting->stop == cells.stop) start.starting.reset();
    });
    release_capture(core);
    steps.refresh_tray();
}

// Uses the prefs as they are when the recording ends, not those it was started with.
void finish_recording(const FinishSteps& steps, const PixelRect& area, RecordResult result) {
    steps.refresh_tray();
    if (!result) {
        steps.notice(kRecordingFailedTitle, result.error(), notice_action::None{});
        return;
    }
    const recording::Outcome& outcome = result.value();
    const RecordingPrefs prefs = steps.prefs().recording;
    const std::uint32_t seconds = thumbnail_seconds_for(prefs.thumbnail);
    bool copied = false;
    // Stays false when the copy fails, so the notice then says only that the file was saved.
    if (prefs.copy) copied = steps.copy_file(outcome.path);
    if (prefs.reveal) steps.reveal(outcome.path);
    // Zero seconds means no thumbnail, and the notice takes its place; otherwise the thumbnail is
    // the only message.
    if (seconds == 0) {
        steps.notice(kRecordingSavedTitle, recording_saved_text(outcome.duration, copied, outcome.path),
                     notice_action::ShowFile{outcome.path});
        return;
    }
    std::optional<Picture> frame = steps.first_frame(outcome.path);
    FinishedCapture capture;
    capture.path = outcome.path;
    // An unreadable first frame doesn't hold back the thumbnail: the grey picture is made from the
    // recorded area instead.
    capture.picture = frame ? std::move(*frame) : placeholder_thumbnail(area);
    capture.area = area;
    capture.is_video = true;
    steps.thumbnail(std::move(capture), seconds);
}

}  // namespace tavrin::recording
