// The recorder's output file: NV12 frames and 16-bit stereo sound into an H.264/AAC MP4. The
// shipped program writes through Media Foundation's sink writer (mp4_writer_mf_win.cpp); the copy
// with the test services (test_backends/mp4_writer_win.cpp) writes through openh264, vo-aacenc and
// our own muxer instead, since Wine has no MP4 sink. Either way the calls, time stamps and bit rate are the same.
// Recording thread only (COM and Media Foundation started there).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "base/result.hpp"

namespace tavrin::recording {

// A failed Windows call: its HRESULT (0 for a call that reported success without its object).
struct WindowsError {
    std::int32_t code = 0;
    friend bool operator==(const WindowsError&, const WindowsError&) = default;
};

// The system's message and "(0xXXXXXXXX)".
std::string windows_error_text(const WindowsError& error);

// The encoding sink behind an Mp4Writer. Times and durations are in 100 ns units.
class MediaSink {
public:
    virtual ~MediaSink() = default;
    virtual Status<WindowsError> write_sample(std::uint32_t stream, std::span<const std::uint8_t> bytes,
                                              std::int64_t time, std::int64_t duration) = 0;
    // Flushes the encoders and completes the file.
    virtual Status<WindowsError> finalize() = 0;
};

// A sink used by two threads, the picture loop's and the sound's: one call at a time.
std::unique_ptr<MediaSink> shared_sink(std::unique_ptr<MediaSink> inner);

struct Mp4Writer {
    std::unique_ptr<MediaSink> writer;
    bool audio = false;
    std::uint32_t audio_stream = 0;  // meaningful only with audio
    std::uint32_t sample_rate = 0;   // 44100 or 48000, only with audio
    std::uint32_t video_stream = 0;
    bool hardware = false;
};

// Opens `path` for writing: width × height (even) at fps (1 to 60), with an AAC stream at `rate`
// when `audio`, hardware transforms allowed when `hardware`. The file exists once this returns.
Result<Mp4Writer, WindowsError> create_mp4_writer(const std::filesystem::path& path, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t fps, bool audio,
                                                  std::uint32_t rate, bool hardware);

// One sample on one stream.
Status<WindowsError> write_media_sample(MediaSink& writer, std::uint32_t stream, std::span<const std::uint8_t> bytes,
                                        std::int64_t time, std::int64_t duration);

// Where a batch of sound frames goes on the time line, from the frames written before it.
struct SoundStamp {
    std::int64_t time = 0;
    std::int64_t duration = 0;
    friend bool operator==(const SoundStamp&, const SoundStamp&) = default;
};
SoundStamp sound_stamp(std::uint64_t frames_written, std::uint64_t frames, std::uint32_t rate);

// Interleaved stereo samples (an even count) on the sound stream, stamped by `frames_written`,
// which advances even when the write fails so the time line stays continuous. No sound stream
// or no samples: nothing happens.
Status<WindowsError> write_audio_samples(Mp4Writer& writer, std::span<const std::int16_t> samples,
                                         std::uint64_t& frames_written);

// Completes the file; the writer is spent afterwards.
Status<WindowsError> finalize_mp4_writer(Mp4Writer& writer);

}  // namespace tavrin::recording
