/*
 * Moves sound from the resampler through the pending queue to the writer, in order. A pass without
 * fresh samples still runs the clock check, so silence grows while the device delivers nothing.
 */
#include "features/recording/sound_pump.hpp"

namespace tavrin::recording {

Status<WindowsError> pump_sound(SoundPump& pump, std::span<const std::int16_t> fresh, Mp4Writer& writer,
                                double elapsed_s) {
    if (!fresh.empty()) resample_more(pump.resampler, fresh, pump.mix_rate, pump.out_rate, pump.pending);
    if (!top_up_pending(pump.pending, pump.frames_written, pump.out_rate, elapsed_s)) return ok_unit;
    auto written = write_audio_samples(writer, pump.pending, pump.frames_written);
    pump.pending.clear();
    return written;
}

void finish_sound(SoundPump& pump, Mp4Writer& writer, double duration_s) {
    // The resampler's last frames must be queued before the padding is measured, or silence would
    // take their place.
    finish_resampling(pump.resampler, pump.mix_rate, pump.out_rate, pump.pending);
    pad_pending_to(pump.pending, pump.frames_written, pump.out_rate, duration_s);
    (void)write_audio_samples(writer, pump.pending, pump.frames_written);
    pump.pending.clear();
}

}  // namespace tavrin::recording
