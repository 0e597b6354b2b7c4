/*
 * Turns batches of 16-bit sound into stamped little-endian samples for a media sink and ends the
 * file. The caller's running frame count is the sound's only clock: each batch is stamped from it,
 * then added to it. A finished writer loses its sink, which the later calls check for. A mutex
 * wrapper lets two threads share one sink.
 */
#include "features/recording/mp4_writer.hpp"

#include <mutex>
#include <vector>

#include "base/os_error.hpp"

namespace tavrin::recording {

std::string windows_error_text(const WindowsError& error) { return hresult_text(error.code); }

namespace {

// Writing and finalizing take the same mutex, so finalize waits for a sample in progress instead
// of closing the sink under it.
class SharedSink final : public MediaSink {
public:
    explicit SharedSink(std::unique_ptr<MediaSink> inner) : inner_(std::move(inner)) {}
    Status<WindowsError> write_sample(std::uint32_t stream, std::span<const std::uint8_t> bytes, std::int64_t time,
                                      std::int64_t duration) override {
        const std::lock_guard lock(mutex_);
        return inner_->write_sample(stream, bytes, time, duration);
    }
    Status<WindowsError> finalize() override {
        const std::lock_guard lock(mutex_);
        return inner_->finalize();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<MediaSink> inner_;
};

}  // namespace

std::unique_ptr<MediaSink> shared_sink(std::unique_ptr<MediaSink> inner) {
    return std::make_unique<SharedSink>(std::move(inner));
}

Status<WindowsError> write_media_sample(MediaSink& writer, std::uint32_t stream, std::span<const std::uint8_t> bytes,
                                        std::int64_t time, std::int64_t duration) {
    return writer.write_sample(stream, bytes, time, duration);
}

// Both values round down separately, but the time comes from the total count, so rounding never
// builds up. At 44100, two batches of 1024 frames each last 232199 units and the second starts at
// 232199; a third starts at 464399, not 464398.
SoundStamp sound_stamp(std::uint64_t frames_written, std::uint64_t frames, std::uint32_t rate) {
    // 128-bit products: frames × 10^7 overflows 64 bits only after ~58,000 years at 48 kHz, but
    // the rule is exact integer arithmetic either way.
    const unsigned __int128 unit = 10'000'000;
    if (rate == 0) return {};
    return {static_cast<std::int64_t>(frames_written * unit / rate), static_cast<std::int64_t>(frames * unit / rate)};
}

Status<WindowsError> write_audio_samples(Mp4Writer& writer, std::span<const std::int16_t> samples,
                                         std::uint64_t& frames_written) {
    if (!writer.audio || samples.empty() || !writer.writer) return ok_unit;
    const std::uint64_t frames = samples.size() / 2;
    const SoundStamp stamp = sound_stamp(frames_written, frames, writer.sample_rate);
    frames_written += frames;
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Going through unsigned makes the shift well defined for negatives: -2 becomes 0xFFFE,
        // stored as FE FF.
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return write_media_sample(*writer.writer, writer.audio_stream, bytes, stamp.time, stamp.duration);
}

Status<WindowsError> finalize_mp4_writer(Mp4Writer& writer) {
    if (!writer.writer) return err(WindowsError{0});
    auto done = writer.writer->finalize();
    // Dropped even when finalizing failed, so a second call gets code 0 instead of reaching the
    // sink again.
    writer.writer.reset();
    return done;
}

}  // namespace tavrin::recording
