// Throughput of the recorder's BGRA → NV12 conversion at the sizes recordings use. Prints figures;
// build it optimised (tools/bench-recording.sh) for numbers that mean anything.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "features/recording/nv12.hpp"

using tavrin::recording::bgra_to_nv12;
using tavrin::recording::nv12_size;

namespace {

// Both sides are divided by `scale` as integers, so 1920x1080 at scale 2 gives 960x540; the name
// is only a printed label.
void run(const char* name, std::uint32_t src_w, std::uint32_t src_h, std::uint32_t scale) {
    const std::uint32_t out_w = src_w / scale, out_h = src_h / scale;
    std::vector<std::uint8_t> src(std::size_t{src_w} * src_h * 4);
    // The bytes depend on the index alone, so every run converts the same varied picture.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    std::vector<std::uint8_t> dst(nv12_size(out_w, out_h));
    // Called before the clock starts, so cold caches don't count in the average.
    bgra_to_nv12(src.data(), std::size_t{src_w} * 4, scale, out_w, out_h, dst.data());  // warm up
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double seconds = 0;
    // The body runs at least once and ends with `seconds` at 1.0 or more, so neither division
    // below meets a zero.
    do {
        bgra_to_nv12(src.data(), std::size_t{src_w} * 4, scale, out_w, out_h, dst.data());
        ++frames;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < 1.0);
    unsigned sum = 0;
    for (auto b : dst) sum += b;  // keeps the work observable
    const double ms = seconds * 1000.0 / frames;
    // MB/s counts source bytes, even at half size: 1920x1080 is 8,294,400 bytes, so 100 frames/s
    // prints 829.4.
    std::printf("%-34s %7.2f ms/frame %8.1f frames/s %8.1f MB/s of BGRA read  (check %u)\n", name, ms,
                frames / seconds, static_cast<double>(src.size()) * frames / seconds / 1e6, sum % 1000);
}

}  // namespace

int main() {
    run("1920x1080 -> 1920x1080 (BT.709)", 1920, 1080, 1);
    run("1280x720 -> 1280x720 (BT.709)", 1280, 720, 1);
    // No matrix is passed to the converter, only sizes and scale; the one in the label is just
    // text.
    run("1280x718 -> 1280x718 (BT.601)", 1280, 718, 1);
    run("1920x1080 -> 960x540 half (BT.601)", 1920, 1080, 2);
    run("3840x2160 -> 1920x1080 half", 3840, 2160, 2);
    run("3840x2160 -> 3840x2160", 3840, 2160, 1);
    return 0;
}
