// Writes a test recording through the test encoders' sink, with the recorder's own conversion,
// time grid and sound pump, for ffprobe_check.sh to read back on the host:
//   recording-sample.exe FILE WIDTH HEIGHT FPS FRAMES HALF(0|1) SOUND_RATE(0 = none)
// The picture is the capture test's window colour (80, 70, 200) with a white bar moving along the
// top, captured at WIDTH × HEIGHT and halved when asked.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "features/recording/frame_geometry.hpp"
#include "features/recording/nv12.hpp"
#include "features/recording/sound_pump.hpp"
#include "features/recording/test_backends/test_encoders_win.hpp"

using namespace tavrin::recording;

int wmain(int argc, wchar_t** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: recording-sample FILE WIDTH HEIGHT FPS FRAMES HALF SOUND_RATE\n");
        return 2;
    }
    const std::uint32_t w = even_down(static_cast<std::uint32_t>(std::wcstoul(argv[2], nullptr, 10)));
    const std::uint32_t h = even_down(static_cast<std::uint32_t>(std::wcstoul(argv[3], nullptr, 10)));
    const std::uint32_t fps = effective_fps(static_cast<std::uint32_t>(std::wcstoul(argv[4], nullptr, 10)));
    const std::uint32_t frames = static_cast<std::uint32_t>(std::wcstoul(argv[5], nullptr, 10));
    const bool half = std::wcscmp(argv[6], L"1") == 0;
    const std::uint32_t rate = static_cast<std::uint32_t>(std::wcstoul(argv[7], nullptr, 10));
    const OutputSize out = output_size(w, h, half);

    auto sink = create_test_encoder_sink(argv[1], out.width, out.height, fps, rate != 0, rate,
                                         video_bit_rate(out.width, out.height, fps));
    if (!sink) {
        std::fprintf(stderr, "create: %s\n", windows_error_text(sink.error()).c_str());
        return 1;
    }
    Mp4Writer writer;
    writer.writer = std::move(sink).value();
    writer.audio = rate != 0;
    writer.audio_stream = 1;
    writer.sample_rate = rate;

    std::vector<std::uint8_t> bgra(std::size_t{w} * h * 4);
    std::vector<std::uint8_t> nv12(nv12_size(out.width, out.height));
    SoundPump pump{rate, rate, {}, 0};
    const std::int64_t frame_units = frame_duration_units(fps);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const bool bar = y >= 4 && y < 34 && x >= (f * 4) % w && x < (f * 4) % w + 40;
                std::uint8_t* p = &bgra[(std::size_t{y} * w + x) * 4];
                p[0] = bar ? 255 : 200;
                p[1] = bar ? 255 : 70;
                p[2] = bar ? 255 : 80;
                p[3] = 0;
            }
        }
        bgra_to_nv12(bgra.data(), std::size_t{w} * 4, out.scale, out.width, out.height, nv12.data());
        if (auto s = write_media_sample(*writer.writer, 0, nv12, f * frame_units, frame_units); !s) {
            std::fprintf(stderr, "frame %u: %s\n", f, windows_error_text(s.error()).c_str());
            return 1;
        }
        if (writer.audio) {
            // A 440 Hz tone for a frame's length, then the pump's own batching.
            std::vector<std::int16_t> tone;
            const std::uint64_t start = pump.frames_written + pump.pending.size() / 2;
            const std::uint64_t end = std::uint64_t{rate} * (f + 1) / fps;
            for (std::uint64_t i = start; i < end; ++i) {
                const auto v = static_cast<std::int16_t>(8000.0 * ((i * 440 * 2 / rate) % 2 ? 1 : -1));
                tone.push_back(v);
                tone.push_back(v);
            }
            (void)pump_sound(pump, tone, writer, static_cast<double>(f + 1) / fps);
        }
    }
    if (writer.audio) finish_sound(pump, writer, static_cast<double>(frames) / fps);
    if (auto s = finalize_mp4_writer(writer); !s) {
        std::fprintf(stderr, "finalize: %s\n", windows_error_text(s.error()).c_str());
        return 1;
    }
    return 0;
}
