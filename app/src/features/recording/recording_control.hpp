// Recording control: the shortcut starts the area choice or stops the running recording; the
// "record-select" worker names the file and starts the recorder on the "recording" thread, waits
// for its start report and keeps the handle in Core; the finish callback tells the user. The
// system steps are replaceable (…Steps), so the rules run in plain tests; recording_control_win.cpp
// supplies the real ones.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "features/capture/overlay.hpp"
#include "features/recording/recorder_rules.hpp"
#include "platform/folders/folders.hpp"
#include "state/prefs/prefs.hpp"
#include "state/shared/channel.hpp"
#include "state/shared/core.hpp"
#include "state/shared/finished_capture.hpp"
#include "state/shell_inbox/shell_inbox.hpp"

namespace tavrin::recording {

inline constexpr std::string_view kRecordingWord = "Screen Recording";
inline constexpr std::string_view kCantRecordTitle = "The screen can't be recorded";
inline constexpr std::string_view kRecordingFailedTitle = "The recording failed";
inline constexpr std::string_view kRecordingSavedTitle = "Screen recording saved";
inline constexpr std::string_view kDidntStartText = "The recording didn't start.";
// Windows without its media features (the N editions until the pack is installed); the system's
// code goes to capture.log.
inline constexpr std::string_view kNoMediaFoundationText =
    "Windows' media features aren't available. On an N edition of Windows, install the Media Feature Pack.";
inline constexpr std::chrono::seconds kStartReportLimit{10};

struct RecordRequest {
    std::filesystem::path path;
    std::chrono::seconds longest{60};
    PixelRect area;
    std::uint32_t fps = 30;
    bool half = false;
    bool pointer = true;
    bool audio = true;
    bool frame = true;
};

using RecordResult = Result<recording::Outcome, std::string>;
// Called at most once, on the recording thread.
using RecordingFinished = std::function<void(RecordResult)>;

// The start report: none = started, else the error text.
using StartReport = std::optional<std::string>;
using StartReportSender = Sender<StartReport>;

// What the recorder answers, and whether its start report went out before.
struct RecorderRun {
    RecordResult result;
    bool reported = false;
};
using Recorder = std::function<RecorderRun(const RecordRequest&, std::atomic<bool>& stop,
                                           std::atomic<std::uint64_t>& elapsed_ms, const StartReportSender&)>;

// 15, 30, 120 and 300 s stay; anything else is 60 s.
std::chrono::seconds record_time_limit(std::uint32_t stored);
// 60 stays; anything else is 30.
std::uint32_t record_fps(std::uint32_t stored);
// "Screen Recording 2026-12-10 090503".
std::string recording_stem(const LocalTime& time);
// "{} s · {}. Click to show it." with the whole seconds (1 for less) and where the file went:
// "Copied, and saved to {folder}" or "Saved to {folder}", the folder being the one used.
std::string recording_saved_text(std::chrono::nanoseconds duration, bool copied, const std::filesystem::path& file);
// The dark stand-in for an unreadable first frame: the area's size within 16 × 9 … 1920 × 1080.
Picture placeholder_thumbnail(const PixelRect& area);

// The "recording" thread's system steps.
struct RecordingThreadSteps {
    std::function<std::optional<std::string>()> start_media;  // COM and Media Foundation; an error text
    std::function<void()> stop_media;
    Recorder record;
    std::function<void(std::string_view line)> log;  // capture.log
};

// How a recording's start ends up decided, shared by the start waiter and the recording thread,
// so a late start or an early end is told to the user once.
enum class StartClaim : int { Waiting = 0, Taken = 1, Abandoned = 2, Ended = 3 };

struct RecordingJob {
    RecordRequest request;
    RecordingHandle cells;
    StartReportSender report;
    RecordingFinished finished;
    std::shared_ptr<std::atomic<int>> claim;
};

// The body of the "recording" thread.
void run_recording_thread(RecordingJob job, const RecordingThreadSteps& steps);

// Starts `body` on a new thread; an error text when it can't.
using ThreadLauncher = std::function<std::optional<std::string>(std::function<void()> body)>;

// Starts the recording thread with the cells `cells` and waits up to `limit` for its start report.
// A thread that can't start leaves the cells finished: nothing runs that could end them.
Result<RecordingHandle, std::string> start_recording_with(RecordRequest request, RecordingFinished finished,
                                                           const RecordingThreadSteps& steps,
                                                           const ThreadLauncher& launch,
                                                           std::chrono::milliseconds limit = kStartReportLimit,
                                                           RecordingHandle cells = RecordingHandle{});

struct ToggleSteps {
    std::function<bool()> begin_capture;
    std::function<bool()> start_select;  // false when the "record-select" thread could not be started
    std::function<void()> beep;
};

// Stops a running recording, or claims the capture slot and starts the area choice. A worker
// that can't start gives the slot back and beeps.
void toggle_recording_with(Core& core, const ToggleSteps& steps);

// The quit path: asks a running recording to stop and waits for it, at most about 15 s, holding
// the recording slot so that no other recording is stored meanwhile. A recording that is still
// starting (its thread runs, its start not yet reported) is stopped and waited for as well, and no
// recording starts afterwards.
void stop_recording_and_wait(Core& core, std::chrono::milliseconds limit = std::chrono::seconds(15));

struct RecordSelectSteps {
    // Whether the system gives the program the screen at all: none when it does, else what the
    // user reads. Asked before the area is chosen, so nobody drags an area for nothing.
    std::function<std::optional<std::string>()> screen_refusal;
    std::function<Prefs()> prefs;
    std::function<PixelRect()> monitor_under_pointer;
    std::function<std::optional<PixelRect>()> select;  // none: cancelled
    std::function<std::filesystem::path()> default_folder;
    std::function<LocalTime()> local_time;
    // Starts the recording with the cells the quit already knows it by (start_recording_with).
    std::function<Result<RecordingHandle, std::string>(RecordRequest, RecordingFinished, RecordingHandle)> start;
    std::function<RecordingFinished(PixelRect)> on_finished;
    std::function<void(std::string_view title, std::string_view text, NoticeAction action)> notice;
    std::function<void()> refresh_tray;
};

// The "record-select" worker's body.
void run_record_select(Core& core, const RecordSelectSteps& steps);

struct FinishSteps {
    std::function<void()> refresh_tray;
    std::function<void(std::string_view title, std::string_view text, NoticeAction action)> notice;
    std::function<Prefs()> prefs;
    std::function<bool(const std::filesystem::path&)> copy_file;
    std::function<void(const std::filesystem::path&)> reveal;
    // The video's first frame; none when unreadable.
    std::function<std::optional<Picture>(const std::filesystem::path&)> first_frame;
    std::function<void(FinishedCapture, std::uint32_t seconds)> thumbnail;
};

// The program's finish callback: tray refresh, then a notice, or copy, reveal and thumbnail.
void finish_recording(const FinishSteps& steps, const PixelRect& area, RecordResult result);

}  // namespace tavrin::recording
