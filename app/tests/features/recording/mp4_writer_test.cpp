#include "features/recording/mp4_writer.hpp"
#include "features/recording/sound_pump.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::recording {
namespace {

struct Written {
    std::uint32_t stream;
    std::vector<std::uint8_t> bytes;
    std::int64_t time, duration;
};

// A sink that keeps what it was given and fails when told to.
class RecordingSink : public MediaSink {
public:
    explicit RecordingSink(std::vector<Written>& out) : out_(out) {}
    Status<WindowsError> write_sample(std::uint32_t stream, std::span<const std::uint8_t> bytes, std::int64_t time,
                                      std::int64_t duration) override {
        if (fail) return err(WindowsError{static_cast<std::int32_t>(0x80004005)});
        out_.push_back({stream, {bytes.begin(), bytes.end()}, time, duration});
        return ok_unit;
    }
    Status<WindowsError> finalize() override { return ok_unit; }
    bool fail = false;

private:
    std::vector<Written>& out_;
};

Mp4Writer writer_with_sound(std::vector<Written>& out, std::uint32_t rate, RecordingSink** sink = nullptr) {
    Mp4Writer w;
    auto s = std::make_unique<RecordingSink>(out);
    if (sink != nullptr) *sink = s.get();
    w.writer = std::move(s);
    w.audio = true;
    w.audio_stream = 1;
    w.video_stream = 0;
    w.sample_rate = rate;
    return w;
}

TEST(SoundStamp, TimeLineFromFramesWritten) {
    struct Case {
        std::uint64_t written, frames;
        std::uint32_t rate;
        SoundStamp want;
    };
    const Case cases[] = {
        {0, 4800, 48000, {0, 1'000'000}},
        {4800, 4800, 48000, {1'000'000, 1'000'000}},
        {0, 441, 44100, {0, 100'000}},
        {1, 441, 44100, {226, 100'000}},
        {48000ull * 3600 * 24 * 365 * 100, 1, 48000, {31'536'000'000'000'000, 208}},  // a century in
    };
    for (const auto& c : cases) EXPECT_EQ(sound_stamp(c.written, c.frames, c.rate), c.want) << c.written;
}

TEST(WriteAudioSamples, StampsAndBytes) {
    std::vector<Written> out;
    Mp4Writer w = writer_with_sound(out, 48000);
    std::uint64_t written = 0;
    std::vector<std::int16_t> batch(4800 * 2, 0);
    batch[0] = -2;  // little-endian FE FF
    batch[1] = 0x0102;
    ASSERT_TRUE(write_audio_samples(w, batch, written).ok());
    EXPECT_EQ(written, 4800u);
    ASSERT_TRUE(write_audio_samples(w, batch, written).ok());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].stream, 1u);
    EXPECT_EQ(out[0].time, 0);
    EXPECT_EQ(out[0].duration, 1'000'000);
    EXPECT_EQ(out[1].time, 1'000'000);
    ASSERT_EQ(out[0].bytes.size(), 4800u * 4);
    EXPECT_EQ(out[0].bytes[0], 0xFE);
    EXPECT_EQ(out[0].bytes[1], 0xFF);
    EXPECT_EQ(out[0].bytes[2], 0x02);
    EXPECT_EQ(out[0].bytes[3], 0x01);
}

TEST(WriteAudioSamples, NothingWithoutSoundOrSamples) {
    std::vector<Written> out;
    Mp4Writer w = writer_with_sound(out, 48000);
    std::uint64_t written = 7;
    ASSERT_TRUE(write_audio_samples(w, {}, written).ok());
    w.audio = false;
    std::vector<std::int16_t> batch(20, 1);
    ASSERT_TRUE(write_audio_samples(w, batch, written).ok());
    EXPECT_EQ(written, 7u);
    EXPECT_TRUE(out.empty());
}

TEST(WriteAudioSamples, FailedWriteStillAdvancesTheTimeLine) {
    std::vector<Written> out;
    RecordingSink* sink = nullptr;
    Mp4Writer w = writer_with_sound(out, 44100, &sink);
    std::uint64_t written = 0;
    std::vector<std::int16_t> batch(441 * 2, 0);
    sink->fail = true;
    auto failed = write_audio_samples(w, batch, written);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, static_cast<std::int32_t>(0x80004005));
    EXPECT_EQ(written, 441u);
    sink->fail = false;
    ASSERT_TRUE(write_audio_samples(w, batch, written).ok());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].time, 100'000);
}

TEST(SoundPump, SilentRecordingStillHasAContinuousTrack) {
    // Nothing plays: loopback delivers nothing; the pump fills silence once 100 ms are missing and
    // the finish brings the track to the duration exactly.
    std::vector<Written> out;
    Mp4Writer w = writer_with_sound(out, 48000);
    SoundPump pump{48000, 48000, {}, 0};
    for (int pass = 1; pass <= 30; ++pass) ASSERT_TRUE(pump_sound(pump, {}, w, pass * 0.033).ok());
    finish_sound(pump, w, 1.0);
    EXPECT_EQ(pump.frames_written, 48000u);
    std::int64_t end = 0;
    for (const auto& s : out) {
        EXPECT_EQ(s.time, end);
        end = s.time + s.duration;
    }
    EXPECT_EQ(end, 10'000'000);
}

TEST(SoundPump, ResamplesAndBatches) {
    std::vector<Written> out;
    Mp4Writer w = writer_with_sound(out, 48000);
    SoundPump pump{96000, 48000, {}, 0};
    std::vector<std::int16_t> fresh(4000 * 2, 9);  // 2,000 frames at 48 kHz: no batch yet
    ASSERT_TRUE(pump_sound(pump, fresh, w, 0.0).ok());
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(pump.pending.size(), 4000u);
    ASSERT_TRUE(pump_sound(pump, fresh, w, 0.0).ok());  // 4,000 frames: written as one batch
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes.size(), 4000u * 4);
    EXPECT_TRUE(pump.pending.empty());
}

TEST(SoundPump, FailedBatchIsDroppedAndReported) {
    std::vector<Written> out;
    RecordingSink* sink = nullptr;
    Mp4Writer w = writer_with_sound(out, 48000, &sink);
    SoundPump pump{48000, 48000, {}, 0};
    sink->fail = true;
    std::vector<std::int16_t> fresh(2400 * 2, 1);
    EXPECT_FALSE(pump_sound(pump, fresh, w, 0.05).ok());
    EXPECT_TRUE(pump.pending.empty());
    EXPECT_EQ(pump.frames_written, 2400u);
}

}  // namespace
}  // namespace tavrin::recording
