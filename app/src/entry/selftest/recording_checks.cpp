// Group "Recording maths": the recorder's size and bit-rate rules, the colour conversion and the
// sound resampler.
#include <algorithm>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "entry/selftest/check_groups.hpp"
#include "features/recording/frame_geometry.hpp"
#include "features/recording/nv12.hpp"
#include "features/recording/sound.hpp"

namespace tavrin {

namespace {

using namespace recording;

struct Bgra {
    std::uint8_t b, g, r, a;
};
constexpr Bgra kWhite{255, 255, 255, 255};
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlack{0, 0, 0, 255};

// Rows follow one another with no padding, 4 bytes a pixel, which is the stride to_nv12 hands on.
// The colour depends on the column alone, so every row is alike.
std::vector<std::uint8_t> frame(std::uint32_t width, std::uint32_t height, Bgra (*at)(std::uint32_t x)) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const Bgra p = at(x);
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    return out;
}

// src must hold out_width × scale by out_height × scale pixels. NV12 is a full-size Y plane
// followed by U and V pairs, one pair for each 2 × 2 pixels, so 4 × 2 takes 8 + 4 = 12 bytes.
std::vector<std::uint8_t> to_nv12(const std::vector<std::uint8_t>& src, std::uint32_t src_width, std::uint32_t scale,
                                  std::uint32_t out_width, std::uint32_t out_height) {
    std::vector<std::uint8_t> out(nv12_size(out_width, out_height));
    bgra_to_nv12(src.data(), std::size_t{src_width} * 4, scale, out_width, out_height, out.data());
    return out;
}

bool between(std::uint8_t v, int low, int high) { return v >= low && v <= high; }

}  // namespace

void run_recording_checks(CheckRun& run) {
    print_group_header(run, "Recording maths");
    // Odd areas, as a drag gives them; halving an even side can make it odd again.
    bool even = true;
    // 1030 × 586 halves to 515 × 293, both odd, and 2 × 2 halves to 1 × 1, which must not be
    // rounded down to 0.
    for (auto [w, h] : {std::pair{1367u, 769u}, {1921u, 1081u}, {2u, 2u}, {7u, 5u}, {1030u, 586u}})
        for (bool half : {false, true}) {
            const OutputSize s = output_size(even_down(w), even_down(h), half);
            if (s.width % 2 != 0 || s.height % 2 != 0 || s.width == 0 || s.height == 0) even = false;
        }
    report_check(run, "sizes are made even", even);
    const OutputSize full = output_size(1920, 1080, false);
    const OutputSize halved = output_size(1920, 1080, true);
    report_check(run, "half size halves", halved.width * 2 == full.width && halved.height * 2 == full.height);
    // half is false here, so the halving comes from the size limit alone.
    const OutputSize huge = output_size(7680, 4320, false);
    report_check(run, "areas larger than H.264 takes are halved", huge.width == 3840 && huge.height == 2160);
    bool in_range = true;
    for (auto [w, h, fps] : {std::tuple{2u, 2u, 30u}, {1920u, 1080u, 30u}, {3840u, 2160u, 60u}, {640u, 360u, 30u}}) {
        const std::uint32_t rate = video_bit_rate(w, h, fps);
        if (rate < 2'000'000 || rate > 40'000'000) in_range = false;
    }
    report_check(run, "bit rates stay between 2 and 40 Mbit/s", in_range);

    const auto colour = to_nv12(frame(4, 2, [](std::uint32_t x) { return x < 2 ? kWhite : kRed; }), 4, 1, 4, 2);
    // Bytes 0 to 7 are Y, then come U and V of the left block at 8 and 9 and of the right block at
    // 10 and 11.
    report_check(run, "white is Y 235, U V 128", colour.size() >= 12 && colour[0] == 235 && colour[8] == 128 &&
                                                     colour[9] == 128,
                 debug_byte_list(colour));
    report_check(run, "red is Y 82, U 90, V 240 (BT.601 limited, small videos)",
                 colour.size() >= 12 && between(colour[2], 81, 82) && between(colour[10], 89, 91) &&
                     between(colour[11], 239, 240),
                 debug_byte_list(colour));
    // 720 rows are enough for the BT.709 colours. The Y plane takes 2 × 720 = 1440 bytes, so the
    // first U is at 1440 and the first V at 1441.
    const auto hd = to_nv12(frame(2, 720, [](std::uint32_t) { return kRed; }), 2, 1, 2, 720);
    report_check(run, "red is Y 63, U 102, V 240 in HD (BT.709 limited)",
                 hd.size() >= 1442 && between(hd[0], 62, 64) && between(hd[1440], 101, 103) &&
                     between(hd[1441], 239, 240),
                 debug_byte_list(std::span(hd).first(std::min<std::size_t>(2, hd.size()))));
    // Each 2 × 2 block holds one black and one white column. Halfway between Y 16 and Y 235 is
    // 125.5, inside the accepted 120 to 130.
    const auto grey = to_nv12(frame(4, 4, [](std::uint32_t x) { return x % 2 == 0 ? kBlack : kWhite; }), 4, 2, 2, 2);
    report_check(run, "half size averages 2 × 2 pixels (black and white make grey)",
                 !grey.empty() && between(grey[0], 120, 130), debug_byte_list(grey));
    const std::vector<std::int16_t> four{0, 0, 100, 100, 200, 200, 300, 300};
    // Samples alternate left and right, so index 2 is the left one of the second output pair,
    // halfway between 0 and 100. Doubling the rate turns 8 samples into 16.
    const auto doubled = resample_stereo(four, 44'100, 88'200);
    report_check(run, "sound at other rates is resampled", doubled.size() == 16 && doubled[2] == 50);
}

}  // namespace tavrin
