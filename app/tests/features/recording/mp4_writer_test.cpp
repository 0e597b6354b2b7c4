#include "features/recording/mp4_writer.hpp"
#include "features/recording/sound_pump.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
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

// One period of a tone at `rate`, rounded to 16 bits: a tone whose period is a whole number of
// frames at every rate used, so five minutes of it cost a table look-up a frame.
std::vector<std::int16_t> tone_period(double amplitude, std::uint32_t hertz, std::uint32_t rate) {
    std::vector<std::int16_t> period(rate / hertz);
    for (std::size_t i = 0; i < period.size(); ++i) {
        period[i] = static_cast<std::int16_t>(std::round(amplitude * std::sin(2 * std::numbers::pi * i / period.size())));
    }
    return period;
}

// A sink that holds the written sound against a tone, frame by frame, and keeps only what it found
// (five minutes of frames would be 58 MB).
class ToneCheckingSink : public MediaSink {
public:
    ToneCheckingSink(std::vector<std::int16_t> period, std::uint32_t rate, std::uint64_t checked_frames)
        : period_(std::move(period)), rate_(rate), checked_(checked_frames) {}
    Status<WindowsError> write_sample(std::uint32_t, std::span<const std::uint8_t> bytes, std::int64_t time,
                                      std::int64_t) override {
        if (time != sound_stamp(frames, 0, rate_).time) gaps += 1;
        for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4, ++frames) {
            if (frames >= checked_) continue;
            const int want = period_[frames % period_.size()];
            for (std::size_t ch = 0; ch < 2; ++ch) {
                const auto got = static_cast<std::int16_t>(bytes[at + 2 * ch] | (bytes[at + 2 * ch + 1] << 8));
                worst = std::max(worst, std::abs(got - want));
            }
        }
        return ok_unit;
    }
    Status<WindowsError> finalize() override { return ok_unit; }

    std::uint64_t frames = 0;
    int worst = 0;  // largest distance from the tone
    int gaps = 0;   // samples not stamped where the previous one ended

private:
    std::vector<std::int16_t> period_;
    std::uint32_t rate_;
    std::uint64_t checked_;
};

TEST(SoundPump, ResamplingAcrossBatchesFollowsTheClock) {
    // A 150 Hz tone from a device at another rate (five minutes of it at 22,050 Hz), handed over
    // as the sound thread takes it: every 20 ms give or take a few, so batches leave fractions of
    // a frame over. The track keeps to the clock without silence and the tone runs on across
    // every batch edge.
    constexpr double kAmplitude = 12000;
    constexpr std::uint32_t kHertz = 150;
    const std::vector<std::int16_t> file_tone = tone_period(kAmplitude, kHertz, 48'000);
    struct Case {
        std::uint32_t mix_rate;
        double seconds;
    };
    for (const auto [mix_rate, seconds] : {Case{22'050, 300}, Case{96'000, 60}}) {
        SCOPED_TRACE(mix_rate);
        const std::uint64_t exact = static_cast<std::uint64_t>(seconds * 48'000);
        Mp4Writer w;
        // The last few frames of the stream lack a right-hand neighbour: not held to the tone.
        auto sink = std::make_unique<ToneCheckingSink>(file_tone, 48'000, exact - 4);
        ToneCheckingSink& seen = *sink;
        w.writer = std::move(sink);
        w.audio = true;
        w.audio_stream = 1;
        w.sample_rate = 48'000;
        SoundPump pump{mix_rate, 48'000, {}, 0};
        const std::vector<std::int16_t> device_tone = tone_period(kAmplitude, kHertz, mix_rate);
        std::uint64_t delivered = 0;
        std::uint32_t jitter = 12345;
        std::vector<std::int16_t> fresh;
        for (int pass = 1;; ++pass) {
            jitter = jitter * 1103515245u + 12345u;
            const double elapsed = std::min(seconds, pass * 0.020 + ((jitter >> 16) % 7001) * 1e-6 - 0.0035);
            const auto until = static_cast<std::uint64_t>(elapsed * mix_rate);
            fresh.resize(static_cast<std::size_t>(until - delivered) * 2);
            for (std::size_t i = 0; delivered < until; ++delivered, i += 2) {
                fresh[i] = fresh[i + 1] = device_tone[delivered % device_tone.size()];
            }
            ASSERT_TRUE(pump_sound(pump, fresh, w, elapsed).ok());
            const std::uint64_t made = pump.frames_written + pump.pending.size() / 2;
            const auto owed = static_cast<std::uint64_t>(delivered * 48'000.0 / mix_rate);
            ASSERT_LE(made, owed + 1) << "pass " << pass;
            ASSERT_GE(made + 4, owed) << "pass " << pass;
            if (elapsed >= seconds) break;
        }
        finish_sound(pump, w, seconds);
        EXPECT_EQ(pump.frames_written, exact);
        EXPECT_EQ(seen.frames, exact);
        EXPECT_EQ(seen.gaps, 0);
        // Linear interpolation of this tone is off by less than 3, plus rounding; a fraction of a
        // frame lost shifts the tone by up to 235, and silence drops it.
        EXPECT_LE(seen.worst, 5);
    }
}

}  // namespace
}  // namespace tavrin::recording
