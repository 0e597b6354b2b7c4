#include "features/recording/test_backends/test_encoders_win.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "features/recording/frame_geometry.hpp"
#include "features/recording/nv12.hpp"
#include "mp4_boxes.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

class TestEncoderSinkTest : public ::testing::Test {
protected:
    testing::ScratchDir dir_{"sink"};
    std::filesystem::path path = dir_ / "sink.mp4";
};

TEST_F(TestEncoderSinkTest, EveryFrameAndTheSoundReachTheFile) {
    const std::uint32_t w = 320, h = 200, fps = 30, frames = 60;
    auto sink = create_test_encoder_sink(path, w, h, fps, true, 48000, video_bit_rate(w, h, fps));
    ASSERT_TRUE(sink.ok()) << windows_error_text(sink.error());
    Mp4Writer writer;
    writer.writer = std::move(sink).value();
    writer.audio = true;
    writer.audio_stream = 1;
    writer.sample_rate = 48000;

    // Noise at the lowest bit rate: an encoder allowed to skip frames would drop some here.
    std::mt19937 random(7);
    std::vector<std::uint8_t> nv12(nv12_size(w, h));
    const std::int64_t d = frame_duration_units(fps);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (auto& b : nv12) b = static_cast<std::uint8_t>(16 + random() % 220);
        ASSERT_TRUE(write_media_sample(*writer.writer, 0, nv12, f * d, d).ok()) << f;
    }
    std::uint64_t written = 0;
    std::vector<std::int16_t> second(48000 * 2, 1000);
    ASSERT_TRUE(write_audio_samples(writer, second, written).ok());
    ASSERT_TRUE(write_audio_samples(writer, second, written).ok());
    ASSERT_TRUE(finalize_mp4_writer(writer).ok());

    const Mp4File file = read_mp4(path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 2u);
    const Mp4Track& video = file.tracks[0];
    EXPECT_EQ(video.sample_entry, "avc1");
    EXPECT_EQ(video.width, w);
    EXPECT_EQ(video.height, h);
    EXPECT_EQ(video.sample_sizes.size(), frames);
    ASSERT_FALSE(video.sync_samples.empty());
    EXPECT_EQ(video.sync_samples.front(), 1u);
    EXPECT_EQ(std::accumulate(video.durations.begin(), video.durations.end(), std::uint64_t{0}), frames * std::uint64_t(d));
    ASSERT_GE(video.codec_config.size(), 7u);
    EXPECT_EQ(video.codec_config[0], 1);  // avcC version
    const Mp4Track& sound = file.tracks[1];
    EXPECT_EQ(sound.sample_entry, "mp4a");
    EXPECT_EQ(sound.timescale, 48000u);
    EXPECT_EQ(sound.sample_sizes.size(), 94u);  // 96,000 frames in frames of 1,024, the last padded
}

TEST_F(TestEncoderSinkTest, VideoOnlyFileHasNoSoundTrack) {
    auto sink = create_test_encoder_sink(path, 64, 64, 60, false, 0, 2'000'000);
    ASSERT_TRUE(sink.ok()) << windows_error_text(sink.error());
    std::vector<std::uint8_t> grey(nv12_size(64, 64), 128);
    for (int f = 0; f < 3; ++f) ASSERT_TRUE((*sink)->write_sample(0, grey, f * 166'666, 166'666).ok());
    EXPECT_FALSE((*sink)->write_sample(1, grey, 0, 1).ok());  // there is no sound stream
    ASSERT_TRUE((*sink)->finalize().ok());
    const Mp4File file = read_mp4(path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].sample_sizes.size(), 3u);
}

TEST_F(TestEncoderSinkTest, RefusedSizeLeavesNoFile) {
    auto sink = create_test_encoder_sink(path, 0, 0, 30, false, 0, 2'000'000);
    ASSERT_FALSE(sink.ok());
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace tavrin::recording
