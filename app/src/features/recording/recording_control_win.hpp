// The real recording control (Windows).
#pragma once

#include "features/recording/recording_control.hpp"

namespace tavrin::recording {

// Any thread: starts the "recording" thread and waits up to 10 s for its start report.
Result<RecordingHandle, std::string> start_recording(RecordRequest request, RecordingFinished finished,
                                                     RecordingHandle cells = RecordingHandle{});

// The program's finish callback; `core` outlives every recording (the process's Core).
RecordingFinished on_recording_finished(Core& core, PixelRect area);

// Body of the "record-select" thread.
void record_select_thread_main(Core& core);

// Shell thread: the recording shortcut or menu item. The area worker keeps a copy of `core`.
void toggle_recording(const std::shared_ptr<Core>& core);

}  // namespace tavrin::recording
