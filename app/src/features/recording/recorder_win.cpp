// The screen recorder's setup, loop and finish on the recording thread: the picture source, the
// red frame window, the pointer drawn into each frame, the sound and the MP4 writer.
#include <windows.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <vector>

#include "base/handles_com_win.hpp"
#include "base/os_error.hpp"
#include "base/posted_messages_win.hpp"
#include "base/text.hpp"
#include "features/recording/frame_geometry.hpp"
#include "features/recording/frame_window_win.hpp"
#include "features/recording/loopback_win.hpp"
#include "features/recording/mp4_writer.hpp"
#include "features/recording/recorder.hpp"
#include "features/recording/recorder_files.hpp"
#include "features/recording/recorder_loop.hpp"
#include "features/recording/recorder_pointer_win.hpp"
#include "features/recording/recorder_source_win.hpp"
#include "features/recording/sound_thread_win.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::recording {

namespace {

using namespace recording;

void log_capture(std::string_view line) { log_line(kCaptureLog, line); }

std::string folder_error(const std::filesystem::path& folder, const std::error_code& ec) {
    return "The folder " + path_to_utf8(folder) + " can't be made (" + os_error_words(error_code_text(ec)) + ").";
}

}  // namespace

RecorderRun record_screen(const RecordRequest& request, std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms,
                          const StartReportSender& report) {
    return record_screen_with(request, stop, elapsed_ms, report, RecorderSeams{});
}

RecorderRun record_screen_with(const RecordRequest& request, std::atomic<bool>& stop,
                               std::atomic<std::uint64_t>& elapsed_ms, const StartReportSender& report,
                               const RecorderSeams& seams) {
    auto failed = [](std::string text) { return RecorderRun{err(std::move(text)), false}; };
    Result<OpenedSource, std::string> opened = open_frame_source(request.area);
    if (!opened) return failed(std::move(opened).error());
    const CaptureRect capture = opened.value().capture;
    FrameSource& source = *opened.value().source;
    const OutputSize out = output_size(capture.width, capture.height, request.half);
    const std::uint32_t fps = effective_fps(request.fps);

    std::optional<AudioCapture> audio;
    std::unique_ptr<SoundThread> sound;  // ends before the capture it reads
    if (request.audio) {
        // Sound is never essential: without it the recording goes on, and the log says why.
        Result<AudioCapture, std::string> opened_sound = seams.open_sound ? seams.open_sound() : open_audio_capture();
        if (opened_sound) {
            audio.emplace(std::move(opened_sound).value());
            // Before the writer, which gets a sound stream only when the sound has its thread.
            Result<std::unique_ptr<SoundThread>, std::string> thread =
                SoundThread::start(*audio, log_capture, seams.start_sound_thread);
            if (thread) {
                sound = std::move(thread).value();
            } else {
                log_capture("recording without sound: " + thread.error());
                drop_audio_capture(*audio);
                audio.reset();
            }
        } else {
            log_capture("recording without sound: " + opened_sound.error());
        }
    }

    const std::filesystem::path folder = request.path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return failed(folder_error(folder, ec));
    // Our own empty file under a free name: whatever appeared under the wanted name stays untouched.
    Result<std::filesystem::path, std::string> claimed = claim_recording_file(request.path);
    if (!claimed) return failed(std::move(claimed).error());
    const std::filesystem::path path = std::move(claimed).value();

    const std::uint32_t rate = audio ? audio->out_rate : 0;
    WriterAttempts attempts;
    attempts.create = [&](bool hardware) {
        return create_mp4_writer(path, out.width, out.height, fps, audio.has_value(), rate, hardware);
    };
    attempts.log = log_capture;
    Result<Mp4Writer, std::string> writer = open_claimed_writer(path, attempts);
    if (!writer) return failed(std::move(writer).error());
    Mp4Writer& mp4 = writer.value();
    if (seams.wrap_sink) mp4.writer = seams.wrap_sink(std::move(mp4.writer));
    // With sound the writer has two users: the loop's video writer and the sound thread.
    if (audio) mp4.writer = shared_sink(std::move(mp4.writer));
    log_capture(recording_log_line(capture, out.width, out.height, fps,
                                   audio ? std::optional<std::uint32_t>(audio->out_rate) : std::nullopt, path));
    // The frame window's messages are dispatched on this thread: none posted carries a pointer.
    const MessageHook posted_pointers = request.frame ? filter_posted_pointers() : MessageHook();
    HWND frame = request.frame ? show_frame_window(capture) : nullptr;

    LoopShape shape{capture.width, capture.height, out.width, out.height, out.scale, fps,
                    std::chrono::duration_cast<std::chrono::nanoseconds>(request.longest)};
    LoopBuffers buffers = make_loop_buffers(shape);
    PointerCanvas canvas;
    const bool pointer = request.pointer && make_pointer_canvas(canvas);
    SoundPump pump;
    if (audio) pump = SoundPump{audio->format.rate, audio->out_rate, {}, 0};

    // Set just before the loop; the steps and the threads are made first.
    std::chrono::steady_clock::time_point start;
    LoopSteps steps;
    steps.pump_messages = dispatch_waiting_messages;
    steps.elapsed = [&start] { return std::chrono::steady_clock::now() - start; };
    steps.acquire = [&source, &buffers](std::uint32_t timeout) { return source.acquire(timeout, buffers.bgra); };
    steps.sleep_ms = [](std::uint32_t ms) { Sleep(ms); };
    steps.reopen = [&source, &stop] { return source.reopen(stop); };
    if (pointer) {
        steps.draw_pointer = [&canvas, &capture](std::span<std::uint8_t> bgra) {
            draw_current_pointer(canvas, capture, bgra);
        };
        steps.erase_pointer = [&canvas, &capture](std::span<std::uint8_t> bgra) { erase_pointer(canvas, capture, bgra); };
    }
    steps.write_video = [&mp4](std::span<const std::uint8_t> nv12, std::int64_t time,
                               std::int64_t duration) -> Status<std::string> {
        Status<WindowsError> w = write_media_sample(*mp4.writer, mp4.video_stream, nv12, time, duration);
        if (!w) return err(windows_error_text(w.error()));
        return ok_unit;
    };
    // The writer's interfaces were made in this thread's multithreaded apartment.
    steps.writer_thread_setup = [] { return std::make_shared<ComApartment>(COINIT_MULTITHREADED); };
    // The writer's thread starts, and the frame paints, before the clock does: on a busy machine
    // each takes a while, which would otherwise cost the recording its first slots.
    const std::unique_ptr<VideoWriter> video = make_video_writer(shape, steps);
    dispatch_waiting_messages();
    // Reported just before the clock starts: a recording stopped a while after its start lasts that
    // while, not that less the set-up of its threads.
    report.send(StartReport{});
    start = std::chrono::steady_clock::now();
    if (sound) sound->begin(mp4, pump, start);
    const LoopEnd end = run_capture_loop(shape, buffers, steps, *video, stop, elapsed_ms, seams.stats);

    // When the loop saw the stop or the limit, not when the writer had caught up.
    const std::chrono::nanoseconds duration = recorded_duration(end.elapsed, shape.longest);
    if (audio) {
        sound->stop();  // the pump is this thread's again
        finish_sound(pump, mp4, std::chrono::duration<double>(duration).count());
        drop_audio_capture(*audio);
    }
    if (frame != nullptr) DestroyWindow(frame);
    if (pointer) drop_pointer_canvas(canvas);
    const Status<WindowsError> finished = finalize_mp4_writer(mp4);
    // The user reads sentences; the system's words and codes go here.
    if (end.detail) log_capture(*end.detail);
    if (!finished) log_capture("the video couldn't be finished: " + windows_error_text(finished.error()));
    const FinishVerdict verdict = finish_verdict(end.error, !finished, end.frames);
    if (verdict.discard_file) discard_recording_file(path, true);
    if (verdict.error) return RecorderRun{err(*verdict.error), true};
    log_capture(recorded_log_line(end.frames, duration, mp4.hardware));
    return RecorderRun{Outcome{path, end.frames, duration, out.width, out.height, mp4.audio, mp4.hardware}, true};
}

}  // namespace tavrin::recording
