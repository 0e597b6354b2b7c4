#include "features/recording/probe_win.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <mfapi.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "features/recording/frame_geometry.hpp"
#include "features/recording/nv12.hpp"
#include "features/recording/test_backends/test_encoders_win.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

class ProbeTest : public ::testing::Test {
protected:
    testing::ScratchDir dir{"probe-test"};
    std::filesystem::path path = dir / "Capture test 30 fps.mp4";
    // A second of the capture test's window colour at 30 fps, with silence, through the test writer.
    void write_recording(bool sound) {
        const std::uint32_t w = 320, h = 200, fps = 30;
        auto sink = create_test_encoder_sink(path, w, h, fps, sound, 48000, video_bit_rate(w, h, fps));
        ASSERT_TRUE(sink.ok());
        Mp4Writer writer;
        writer.writer = std::move(sink).value();
        writer.audio = sound;
        writer.audio_stream = 1;
        writer.sample_rate = 48000;
        std::vector<std::uint8_t> bgra(std::size_t{w} * h * 4);
        for (std::size_t i = 0; i < bgra.size(); i += 4) {
            bgra[i] = 200;
            bgra[i + 1] = 70;
            bgra[i + 2] = 80;
        }
        std::vector<std::uint8_t> nv12(nv12_size(w, h));
        bgra_to_nv12(bgra.data(), w * 4, 1, w, h, nv12.data());
        const std::int64_t d = frame_duration_units(fps);
        for (int f = 0; f < 30; ++f) ASSERT_TRUE(write_media_sample(*writer.writer, 0, nv12, f * d, d).ok());
        std::uint64_t written = 0;
        std::vector<std::int16_t> silence(48000 * 2, 0);
        ASSERT_TRUE(write_audio_samples(writer, silence, written).ok());
        ASSERT_TRUE(finalize_mp4_writer(writer).ok());
    }
};

TEST_F(ProbeTest, ReadsBackWhatTheWriterWrote) {
    write_recording(true);
    auto report = probe_recording_file(path, std::nullopt);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(report->h264);
    EXPECT_EQ(report->width, 320u);
    EXPECT_EQ(report->height, 200u);
    EXPECT_EQ(report->frames, 30u);
    EXPECT_NEAR(report->seconds, 1.0, 0.05);
    EXPECT_TRUE(report->audio);
    EXPECT_TRUE(report->aac);
    EXPECT_FALSE(report->picture.has_value());
    EXPECT_LE(std::abs(report->centre[0] - 80), 8) << format_probe_report(*report);
    EXPECT_LE(std::abs(report->centre[1] - 70), 8) << format_probe_report(*report);
    EXPECT_LE(std::abs(report->centre[2] - 200), 8) << format_probe_report(*report);
    EXPECT_GT(report->buffer_len, 0u);
}

TEST_F(ProbeTest, FirstFrameOnlyDecodesThePicture) {
    write_recording(false);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_FULL)));
    auto report = probe_video(path, std::nullopt, true);
    MFShutdown();
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->frames, 1u);
    EXPECT_FALSE(report->audio);
    ASSERT_TRUE(report->picture.has_value());
    EXPECT_EQ(report->picture->width, 320u);
    EXPECT_EQ(report->picture->height, 200u);
    const auto* centre = &report->picture->rgba[(std::size_t{100} * 320 + 160) * 4];
    EXPECT_LE(std::abs(centre[0] - 80), 8);
    EXPECT_LE(std::abs(centre[2] - 200), 8);
    EXPECT_EQ(centre[3], 255);
}

TEST_F(ProbeTest, FrameFileIsWritten) {
    write_recording(false);
    const auto frame = dir / "first.png";
    auto report = probe_recording_file(path, frame);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(report->picture.has_value());
    EXPECT_TRUE(std::filesystem::exists(frame));
}

TEST_F(ProbeTest, MissingFileNamesTheStep) {
    auto report = probe_recording_file(dir / "missing.mp4", std::nullopt);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().rfind("the file can't be opened: ", 0), 0u) << report.error();
    EXPECT_NE(report.error().find("(0x"), std::string::npos) << report.error();
}

}  // namespace
}  // namespace tavrin::recording
