// The screen recorder: one rectangle of the screen into an MP4 file, with the pointer, the red
// frame window and the computer's sound, until stopped or the time limit. Recording thread only
// (COM and Media Foundation started there).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/recording/loopback_win.hpp"
#include "features/recording/mp4_writer.hpp"
#include "features/recording/recorder_loop.hpp"
#include "features/recording/recording_control.hpp"
#include "features/recording/sound_thread_win.hpp"

namespace tavrin::recording {

// Sends one start report (started) after its setup; `reported` tells whether it went out.
RecorderRun record_screen(const RecordRequest& request, std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms,
                          const StartReportSender& report);

// What a test or the benchmark puts in place of parts of the recorder; empty parts are the real ones.
struct RecorderSeams {
    recording::LoopStats* stats = nullptr;  // filled with where the loop's time went
    // Opens the sound instead of the system's capture; an error is a sentence for capture.log.
    std::function<Result<recording::AudioCapture, std::string>()> open_sound;
    // Stands between the writer and its sink, as a test does to make writes fail.
    std::function<std::unique_ptr<recording::MediaSink>(std::unique_ptr<recording::MediaSink>)> wrap_sink;
    // Starts the sound's thread in place of start_thread, as a test does to make the start fail.
    recording::SoundThreadStarter start_sound_thread;
};

RecorderRun record_screen_with(const RecordRequest& request, std::atomic<bool>& stop,
                               std::atomic<std::uint64_t>& elapsed_ms, const StartReportSender& report,
                               const RecorderSeams& seams);

}  // namespace tavrin::recording
