// The sound pump of a recording: each pass of the capture loop hands over what loopback delivered,
// and the pump resamples it, fills gaps with silence and writes it in batches. Recording thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "features/recording/mp4_writer.hpp"
#include "features/recording/sound.hpp"

namespace tavrin::recording {

struct SoundPump {
    std::uint32_t mix_rate = 0;  // of what the device delivers
    std::uint32_t out_rate = 0;  // of the file
    std::vector<std::int16_t> pending;
    std::uint64_t frames_written = 0;
    ResampleStream resampler;  // from mix_rate to out_rate, across the passes
};

// One pass: `fresh` (stereo at mix_rate) is resampled and queued; then the silence rule and the
// batch rule of top_up_pending. A failed write is returned (the caller logs it) and the batch is
// dropped all the same, so the recording goes on.
Status<WindowsError> pump_sound(SoundPump& pump, std::span<const std::int16_t> fresh, Mp4Writer& writer,
                                double elapsed_s);

// After the capture loop: the resampler's last frames, then silence up to `duration_s`; writes the
// rest, failures ignored.
void finish_sound(SoundPump& pump, Mp4Writer& writer, double duration_s);

}  // namespace tavrin::recording
