// The screen recorder: one rectangle of the screen into an MP4 file, with the pointer, the red
// frame window and the computer's sound, until stopped or the time limit. Recording thread only
// (COM and Media Foundation started there).
#pragma once

#include <atomic>
#include <cstdint>

#include "recording/recorder_loop.hpp"
#include "recording/recording_control.hpp"

namespace tavrin {

// Sends one start report (started) after its setup; `reported` tells whether it went out.
RecorderRun record_screen(const RecordRequest& request, std::atomic<bool>& stop, std::atomic<std::uint64_t>& elapsed_ms,
                          const StartReportSender& report);

// The same, filling `stats` (when given) with where the loop's time went; for the benchmark.
RecorderRun record_screen_measured(const RecordRequest& request, std::atomic<bool>& stop,
                                   std::atomic<std::uint64_t>& elapsed_ms, const StartReportSender& report,
                                   recording::LoopStats* stats);

}  // namespace tavrin
