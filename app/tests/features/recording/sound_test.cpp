/*
 * Checks the conversion of captured sound into interleaved stereo 16-bit samples, from raw packet
 * bytes through resampling to the silence that keeps the stream level with the clock. Sample
 * vectors hold left and right in turn, so a size is twice the number of frames, and the tests
 * convert between the two throughout. Most tests call one function with a table of inputs and
 * exact results. The batch test instead carries one stream state through many calls and compares
 * the joined output with a single conversion of the same input.
 */
#include "features/recording/sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace tavrin::recording {
namespace {

// Doubles each value into left and right, so the tables below can be written in mono: {0, 100}
// becomes 0, 0, 100, 100.
std::vector<std::int16_t> frames(std::initializer_list<std::int16_t> mono_values) {
    std::vector<std::int16_t> out;
    for (auto v : mono_values) {
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(Sound, OutputRate) {
    EXPECT_EQ(output_rate_for(44100), 44100u);
    EXPECT_EQ(output_rate_for(48000), 48000u);
    EXPECT_EQ(output_rate_for(96000), 48000u);
    EXPECT_EQ(output_rate_for(22050), 48000u);
}

TEST(Sound, FormatCheck) {
    struct Case {
        MixFormat format;
        const char* want;  // null: accepted
    };
    const Case cases[] = {
        {{2, 32, true, 48000}, nullptr},
        {{1, 16, false, 44100}, nullptr},
        {{6, 32, true, 48000}, nullptr},
        {{2, 24, false, 48000}, "the sound format (24-bit) isn't supported"},
        {{2, 64, true, 48000}, "the sound format (64-bit float) isn't supported"},
        {{2, 16, true, 48000}, "the sound format (16-bit float) isn't supported"},
        {{2, 32, false, 48000}, "the sound format (32-bit) isn't supported"},
        {{0, 32, true, 48000}, "the sound format (32-bit float) isn't supported"},
    };
    for (const auto& c : cases) {
        const auto got = unsupported_format_text(c.format);
        if (c.want == nullptr) {
            // The dereference is streamed only when the expectation fails, which is exactly when
            // there is a text to show.
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the optional and must
            // not run on an empty one.
            ASSERT_TRUE(got.has_value()) << c.want;
            EXPECT_EQ(*got, c.want);
        }
    }
}

TEST(Sound, FloatToInt16) {
    struct Case {
        float in;
        std::int16_t want;
    };
    // Input is clamped to -1..1, scaled by 32767 and truncated toward zero: 0.5 gives 16383.5, so
    // 16383, and -0.00004 gives about -1.31, so -1. Full negative scale is therefore -32767, not
    // -32768.
    const Case cases[] = {
        {1.5f, 32767}, {1.0f, 32767}, {-1.0f, -32767}, {-3.0f, -32767}, {0.5f, 16383},
        {-0.5f, -16383}, {0.0f, 0}, {0.00002f, 0}, {-0.00004f, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(float_to_i16(c.in), c.want) << c.in;
}

void put_f32(std::vector<std::uint8_t>& out, float v) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Low byte first. The cast to unsigned comes before the shift so that a negative value gives its
// plain bit pattern: -1000 is 0xFC18 and is stored as 0x18, 0xFC.
void put_i16(std::vector<std::uint8_t>& out, std::int16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF));
}

TEST(Sound, PacketChannelMapping) {
    // Mono float: right repeats left.
    std::vector<std::uint8_t> mono;
    put_f32(mono, 0.5f);
    put_f32(mono, -1.0f);
    std::vector<std::int16_t> out;
    // The 2 counts frames, not samples or bytes; with one channel that is two floats, or eight
    // bytes.
    append_packet_frames({1, 32, true, 48000}, mono.data(), 2, false, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{16383, 16383, -32767, -32767}));

    // 5.1 16-bit: only the first two channels.
    std::vector<std::uint8_t> surround;
    for (int frame = 0; frame < 2; ++frame) {
        // Frame 0 holds -1000 to -995 and frame 1 holds -2000 to -1995, so a wrong channel or a
        // wrong step between frames shows up in the result.
        for (int ch = 0; ch < 6; ++ch) put_i16(surround, static_cast<std::int16_t>(-1000 * (frame + 1) + ch));
    }
    out.clear();
    append_packet_frames({6, 16, false, 44100}, surround.data(), 2, false, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-1000, -999, -2000, -1999}));

    // Stereo float appended after what is there.
    std::vector<std::uint8_t> stereo;
    put_f32(stereo, 0.25f);
    put_f32(stereo, 2.0f);
    append_packet_frames({2, 32, true, 48000}, stereo.data(), 1, false, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-1000, -999, -2000, -1999, 8191, 32767}));
}

TEST(Sound, SilentPacketsGiveZeroFrames) {
    // Sixteen bytes make two stereo float frames. Read as floats they are huge and would clamp to
    // 32767, so zeros can only come from the silent flag.
    std::vector<std::uint8_t> loud(16, 0x7F);
    std::vector<std::int16_t> out{5, 5};
    append_packet_frames({2, 32, true, 48000}, loud.data(), 2, true, out);
    // A null data pointer also counts as silence, even with the flag off.
    append_packet_frames({2, 32, true, 48000}, nullptr, 1, false, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{5, 5, 0, 0, 0, 0, 0, 0}));
}

TEST(Sound, ResampleDoubleRateInterpolates) {
    const auto in = frames({0, 100, 200, 300});
    const auto out = resample_stereo(in, 44100, 88200);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[2], 50);
    // Output frame i lies at input position i / 2. The last one, at 3.5, has no right neighbour,
    // so it repeats 300.
    EXPECT_EQ(out, frames({0, 50, 100, 150, 200, 250, 300, 300}));
}

TEST(Sound, ResampleFrameCounts) {
    struct Case {
        std::size_t in_frames;
        std::uint32_t from, to;
        std::size_t want_frames;
    };
    // The count is in_frames * to / from rounded down: 3 * 44100 / 48000 is 2.76, giving 2 frames.
    const Case cases[] = {
        {480, 48000, 44100, 441}, {441, 44100, 48000, 480}, {960, 96000, 48000, 480},
        {2205, 22050, 48000, 4800}, {3, 48000, 44100, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::int16_t> in(c.in_frames * 2, 7);
        const auto out = resample_stereo(in, c.from, c.to);
        EXPECT_EQ(out.size(), c.want_frames * 2) << c.from << "->" << c.to;
        for (auto s : out) ASSERT_EQ(s, 7);
    }
}

TEST(Sound, ResampleLeavesShortOrSameRateInputAlone) {
    const std::vector<std::int16_t> one_frame{3, -3};
    // A single frame has no neighbour to interpolate with, so it comes back unchanged although the
    // rates differ.
    EXPECT_EQ(resample_stereo(one_frame, 44100, 48000), one_frame);
    EXPECT_TRUE(resample_stereo({}, 44100, 48000).empty());
    const auto same = frames({1, 2, 3});
    EXPECT_EQ(resample_stereo(same, 48000, 48000), same);
}

TEST(Sound, ResampleRoundsHalfAwayFromZeroAndKeepsChannels) {
    // Left -1 → -2 and right 1 → 2 at twice the rate: the midpoints are -1.5 and 1.5.
    const std::vector<std::int16_t> in{-1, 1, -2, 2};
    const auto out = resample_stereo(in, 1000, 2000);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-1, 1, -2, 2, -2, 2, -2, 2}));
}

TEST(Sound, ResamplingInBatchesMatchesResamplingAtOnce) {
    // However a stream is cut into batches, its frames are those of resampling it whole: none
    // lost at a batch's end, none duplicated at the next one's start.
    std::vector<std::int16_t> whole;
    for (int i = 0; i < 5000; ++i) {
        // The channels use different multipliers and ranges, so swapped or shifted samples can't
        // match by chance over a long run. Both ranges fit in 16 bits.
        whole.push_back(static_cast<std::int16_t>((i * 7919) % 20011 - 10005));
        whole.push_back(static_cast<std::int16_t>((i * 104729) % 30011 - 15005));
    }
    struct Case {
        std::uint32_t from, to;
        // A 0 tests an empty batch; at least one entry must be above 0 or the loop below would
        // never end.
        std::vector<std::size_t> batches;  // frames, repeated until the stream ends
    };
    const Case cases[] = {
        {22'050, 48'000, {441}},
        {22'050, 48'000, {1, 2, 3, 220, 221, 439, 0, 443}},
        {96'000, 48'000, {1, 960, 959, 3}},
        {48'000, 44'100, {480, 7}},
        {11'025, 44'100, {1}},
        {44'100, 48'000, {441, 5000}},
        {48'000, 48'000, {100, 3}},
    };
    for (const auto& c : cases) {
        const auto at_once = resample_stereo(whole, c.from, c.to);
        // Carries the held frames from one batch to the next, so each case needs a fresh one.
        ResampleStream stream;
        std::vector<std::int16_t> out;
        std::size_t at = 0;
        for (std::size_t k = 0; at < whole.size() / 2; ++k) {
            const std::size_t n = std::min(c.batches[k % c.batches.size()], whole.size() / 2 - at);
            resample_more(stream, std::span(whole).subspan(at * 2, n * 2), c.from, c.to, out);
            at += n;
            // Made so far: what the frames received allow, less the few that wait for a neighbour.
            const std::uint64_t owed = std::uint64_t{c.to} * at / c.from;
            const std::uint64_t waiting = std::uint64_t{c.to} / c.from + 2;
            ASSERT_LE(out.size() / 2, owed + 1) << c.from << "->" << c.to << " after " << at;
            // The allowance is added on the left because the values are unsigned: after one frame
            // at 22050 to 48000, owed is 2 and waiting is 4, and subtracting would wrap.
            ASSERT_GE(out.size() / 2 + waiting, owed) << c.from << "->" << c.to << " after " << at;
        }
        finish_resampling(stream, c.from, c.to, out);
        // Lowering the rate, the last batch may already have made the one frame that the whole
        // buffer's count leaves out; it lies between two frames received, as every other does.
        ASSERT_GE(out.size(), at_once.size()) << c.from << "->" << c.to;
        ASSERT_LE(out.size(), at_once.size() + 2) << c.from << "->" << c.to;
        // Compares only the length of at_once, which leaves out the possible extra frame; the size
        // check above keeps the read inside out.
        EXPECT_TRUE(std::equal(at_once.begin(), at_once.end(), out.begin())) << c.from << "->" << c.to;
        EXPECT_LE(stream.held.size(), 2 * (std::size_t{c.from} / c.to + 2)) << "only the frames still needed are held";
    }
}

TEST(Sound, FramesForSeconds) {
    EXPECT_EQ(frames_for_seconds(48000, 1.0), 48000u);
    EXPECT_EQ(frames_for_seconds(44100, 0.5), 22050u);
    EXPECT_EQ(frames_for_seconds(48000, -1.0), 0u);
    // A product too large for 64 bits gives the maximum instead of an undefined conversion.
    EXPECT_EQ(frames_for_seconds(48000, 1e300), UINT64_MAX);
}

TEST(Sound, SilenceFillsOnlyBeyond100Milliseconds) {
    struct Case {
        const char* name;
        std::size_t pending_frames;
        std::uint64_t written;
        double elapsed;
        std::size_t want_pending;  // frames after the step
        bool want_batch;
    };
    // Silence is added only when written plus pending frames trail the clock by more than 4800,
    // and then up to the clock: 0.1001 s is 4804 frames. At 1.05 s, 50400 are due and 48100
    // present, so 2300 missing are tolerated. A batch is ready from 2400 pending frames.
    const Case cases[] = {
        {"exactly 100 ms behind: no silence", 0, 0, 0.1, 0, false},
        {"more than 100 ms behind: up to the clock", 0, 0, 0.1001, 4804, true},
        {"queued sound counts", 2000, 0, 0.1, 2000, false},
        {"written sound counts", 100, 48000, 1.05, 100, false},
        {"behind after writing", 100, 48000, 1.2, 9600, true},
        {"ahead of the clock: nothing dropped", 96000, 0, 1.0, 96000, true},
        {"49.98 ms queued: no batch yet", 2399, 0, 0.0, 2399, false},
        {"50 ms queued: a batch", 2400, 0, 0.0, 2400, true},
    };
    for (const auto& c : cases) {
        // Filled with ones so that the added zeros can be told from the queued sound.
        std::vector<std::int16_t> pending(c.pending_frames * 2, 1);
        const bool batch = top_up_pending(pending, c.written, 48000, c.elapsed);
        EXPECT_EQ(pending.size() / 2, c.want_pending) << c.name;
        EXPECT_EQ(batch, c.want_batch) << c.name;
        for (std::size_t i = c.pending_frames * 2; i < pending.size(); ++i) ASSERT_EQ(pending[i], 0) << c.name;
    }
}

TEST(Sound, FinishPadsWithoutAllowance) {
    std::vector<std::int16_t> pending(200, 1);
    pad_pending_to(pending, 44000, 44100, 1.0);  // 44,100 expected, 44,100 present
    EXPECT_EQ(pending.size(), 200u);
    pad_pending_to(pending, 44000, 44100, 1.5);  // 66,150 expected
    // Written frames count toward the total, so pending grows to 22150 frames, or 44300 samples.
    EXPECT_EQ(pending.size(), 2u * (66150 - 44000));
}

TEST(Sound, ErrorTexts) {
    EXPECT_EQ(sound_output_error("x (0x80004005)"), "the sound output can't be recorded (x (0x80004005))");
    EXPECT_EQ(sound_capture_error("e"), "the sound can't be captured (e)");
    EXPECT_EQ(sound_start_error("e"), "the sound capture didn't start (e)");
}

}  // namespace
}  // namespace tavrin::recording
