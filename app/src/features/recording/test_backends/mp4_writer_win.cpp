// The writer of the copy with the test services: openh264, vo-aacenc and our muxer, since Wine has no
// MP4 sink. Its object replaces the shipped mp4_writer_win.cpp's.
#include "features/recording/mp4_writer.hpp"

#include <windows.h>
#include <mferror.h>

#include "features/recording/nv12.hpp"
#include "features/recording/test_backends/test_encoders_win.hpp"

namespace tavrin::recording {

Result<Mp4Writer, WindowsError> create_mp4_writer(const std::filesystem::path& path, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t fps, bool audio,
                                                  std::uint32_t rate, bool hardware) {
    // openh264 is a software encoder: like a machine without a hardware one, so the recorder's
    // fallback runs in these builds too.
    if (hardware) return err(WindowsError{static_cast<std::int32_t>(MF_E_TOPO_CODEC_NOT_FOUND)});
    auto sink = create_test_encoder_sink(path, width, height, fps, audio, rate, video_bit_rate(width, height, fps));
    if (!sink) return err(sink.error());
    Mp4Writer out;
    out.writer = std::move(sink).value();
    out.audio = audio;
    out.audio_stream = 1;
    out.sample_rate = rate;
    out.video_stream = 0;
    out.hardware = false;
    return out;
}

}  // namespace tavrin::recording
