// Opens the recorder's sound capture and reads it until it has heard something (or 10 s passed),
// for sound_seam_check.sh. Prints "format CH BITS float|int RATE -> OUT", then "frames N loud M",
// or "open failed: TEXT" (exit 1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "features/recording/loopback_win.hpp"

using namespace tavrin::recording;

int main() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto capture = open_audio_capture();
    if (!capture) {
        std::printf("open failed: %s\n", capture.error().c_str());
        return 1;
    }
    std::printf("format %u %u %s %u -> %u\n", capture->format.channels, capture->format.bits,
                capture->format.is_float ? "float" : "int", capture->format.rate, capture->out_rate);
    std::size_t frames = 0, loud = 0;
    const ULONGLONG start = GetTickCount64();
    while (loud < 4410 && GetTickCount64() - start < 10'000) {
        const auto samples = read_audio_packets(*capture);
        frames += samples.size() / 2;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            if (std::abs(samples[i]) > 1000) ++loud;
        }
        Sleep(20);
    }
    std::printf("frames %zu loud %zu\n", frames, loud);
    return 0;
}
