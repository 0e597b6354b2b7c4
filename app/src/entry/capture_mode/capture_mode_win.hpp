// `--test-capture`: screen capture end to end on the real desktop. A coloured window of its own,
// the real selection overlay driven by synthetic input, the real screenshot files and two real
// recordings read back by the probe; every result a self-test check line. Main thread only; it
// moves the real pointer and presses Esc.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "entry/capture_mode/capture_mode.hpp"
#include "entry/selftest/check_run.hpp"
#include "features/capture/overlay.hpp"
#include "features/recording/recording_control.hpp"
#include "state/shared/channel.hpp"

namespace tavrin {

// Prints the run to the console; true when no check failed.
bool run_capture_test(const std::filesystem::path& folder, bool keep);

// The same run with its lines going to `write`.
bool run_capture_test(const std::filesystem::path& folder, bool keep, const LineWriter& write);

// Each step as one absolute SendInput over the virtual desktop, 60 ms apart (also after the last).
void send_mouse_steps(const std::vector<MouseStep>& steps);

// The thread that owns the test window: sends its handle (null when it could not be made) and
// runs its message loop, posted pointers filtered as on every thread with a window; ends at once when
// nobody waits for the handle any more.
void capture_test_window_thread(PixelPoint position, Sender<HWND> handle);
LRESULT CALLBACK capture_test_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The input threads' bodies; `answered` is set once the overlay has returned.
void capture_test_drag(PixelPoint start, PixelPoint end, const std::atomic<bool>& answered);
void capture_test_key(const std::atomic<bool>& answered);
void capture_test_sweep(PixelPoint origin);

// The test's RecordingFinished: passes the result on; dropped when nobody waits any more.
struct SendRecordingResult {
    Sender<recording::RecordResult> sender;
    void operator()(recording::RecordResult result) const { sender.send(std::move(result)); }
};
recording::RecordingFinished send_recording_result(Sender<recording::RecordResult> sender);

}  // namespace tavrin
