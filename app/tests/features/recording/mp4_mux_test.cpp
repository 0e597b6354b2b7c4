/*
 * Feeds short hand-written H.264 and AAC samples to Mp4Muxer and compares the finished file, read
 * back by read_mp4, with tables and bytes worked out by hand. The order is create, then the add
 * calls, then finish, and only after that is the file read. Video times are in units of 100 ns,
 * matching the track's timescale of 10,000,000. The two tests at the top check split_annex_b and
 * aac_lc_config without a file.
 */
#include "features/recording/test_backends/mp4_mux.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mp4_boxes.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::recording {
namespace {

// Takes ints so that the lists need no casts; each value is cut to its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

TEST(AnnexB, SplitsOnThreeAndFourByteStartCodes) {
    // The zero in front of a 0 0 1 belongs to the start code, so the second unit ends at 3. The
    // zero at the very end has no start code after it and stays in the last unit.
    const auto stream = bytes({0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 4, 5, 0});
    const auto units = split_annex_b(stream);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(units[0].begin(), units[0].end()), bytes({0x67, 1, 2}));
    EXPECT_EQ(std::vector<std::uint8_t>(units[1].begin(), units[1].end()), bytes({0x68, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(units[2].begin(), units[2].end()), bytes({0x65, 4, 5, 0}));
    EXPECT_TRUE(split_annex_b(bytes({1, 2, 3})).empty());
}

TEST(AacConfig, LowComplexityStereo) {
    // The bits of 11 90 are 00010 0011 0010 000: object type 2 (low complexity), rate index 3
    // (48000) and 2 channels. At 44100 the index is 4, which gives 12 10.
    EXPECT_EQ(aac_lc_config(48000, 2), bytes({0x11, 0x90}));
    EXPECT_EQ(aac_lc_config(44100, 2), bytes({0x12, 0x10}));
}

class Mp4MuxTest : public ::testing::Test {
protected:
    testing::ScratchDir dir_{"mux"};
    std::filesystem::path path = dir_ / "mux.mp4";
};

TEST_F(Mp4MuxTest, TablesFollowTheSamples) {
    MuxAudioFormat sound{48000, 2, 1024, 192000, aac_lc_config(48000, 2)};
    auto mux = Mp4Muxer::create(path, 320, 200, sound);
    ASSERT_TRUE(mux.ok());
    // The parameter sets end up in the avcC box, so only the 0x65 slice is stored as the sample.
    const auto key = bytes({0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88, 0x80});
    const auto delta = bytes({0, 0, 0, 1, 0x41, 0x9A, 0x02});
    ASSERT_TRUE(mux->add_video(key, 0, 333333).ok());
    ASSERT_TRUE(mux->add_video(delta, 333333, 333333).ok());
    ASSERT_TRUE(mux->add_video(delta, 1000000, 333333).ok());  // two slots skipped
    ASSERT_TRUE(mux->add_audio(bytes({0x21, 0x10, 0x04})).ok());
    ASSERT_TRUE(mux->add_audio(bytes({0x21, 0x10})).ok());
    ASSERT_TRUE(mux->finish().ok());

    const Mp4File file = read_mp4(path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 2u);
    const Mp4Track& video = file.tracks[0];
    EXPECT_EQ(video.handler, "vide");
    EXPECT_EQ(video.sample_entry, "avc1");
    EXPECT_EQ(video.width, 320u);
    EXPECT_EQ(video.height, 200u);
    EXPECT_EQ(video.timescale, 10'000'000u);
    EXPECT_EQ(video.sample_sizes, (std::vector<std::uint32_t>{7, 7, 7}));  // four-byte lengths, no parameter sets
    // A frame lasts until the next one starts, whatever duration was passed: 1000000 - 333333 =
    // 666667 for the second. The last has no successor and keeps its own.
    EXPECT_EQ(video.durations, (std::vector<std::uint32_t>{333333, 666667, 333333}));
    EXPECT_EQ(video.sync_samples, (std::vector<std::uint32_t>{1}));
    // Version 1, then profile, compatibility and level copied from the sequence set (42 C0 1E). FF
    // stands for four-byte unit lengths and E1 for one sequence set, here 4 bytes long; then comes
    // one picture set of 2 bytes.
    EXPECT_EQ(video.codec_config, bytes({1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x42, 0xC0, 0x1E, 1, 0, 2, 0x68, 0xCE}));
    // Each sample is where its chunk offset says.
    ASSERT_EQ(video.samples.size(), 3u);
    EXPECT_EQ(video.samples[0], bytes({0, 0, 0, 3, 0x65, 0x88, 0x80}));
    const Mp4Track& audio = file.tracks[1];
    EXPECT_EQ(audio.handler, "soun");
    EXPECT_EQ(audio.sample_entry, "mp4a");
    EXPECT_EQ(audio.timescale, 48000u);
    EXPECT_EQ(audio.durations, (std::vector<std::uint32_t>{1024, 1024}));
    ASSERT_EQ(audio.samples.size(), 2u);
    // Sound packets are stored as they came, without the length prefix that video units get.
    EXPECT_EQ(audio.samples[1], bytes({0x21, 0x10}));
}

TEST_F(Mp4MuxTest, RepeatedParameterSetsDroppedChangedOnesKept) {
    auto mux = Mp4Muxer::create(path, 16, 16, std::nullopt);
    ASSERT_TRUE(mux.ok());
    const auto first = bytes({0, 0, 1, 0x67, 0x42, 0, 0x0A, 0, 0, 1, 0x68, 1, 0, 0, 1, 0x65, 1});
    const auto changed = bytes({0, 0, 1, 0x67, 0x42, 0, 0x0A, 0, 0, 1, 0x68, 2, 0, 0, 1, 0x65, 2});
    ASSERT_TRUE(mux->add_video(first, 0, 10).ok());
    ASSERT_TRUE(mux->add_video(first, 10, 10).ok());
    ASSERT_TRUE(mux->add_video(changed, 20, 10).ok());
    ASSERT_TRUE(mux->finish().ok());
    const Mp4File file = read_mp4(path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 1u);
    const auto& samples = file.tracks[0].samples;
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[1], bytes({0, 0, 0, 2, 0x65, 1}));
    // Only the picture set differs from the first frame's, so it alone stays in the sample, ahead
    // of the slice; the unchanged sequence set is dropped.
    EXPECT_EQ(samples[2], bytes({0, 0, 0, 2, 0x68, 2, 0, 0, 0, 2, 0x65, 2}));
    // All three frames carry a 0x65 slice, so each one is a sync sample.
    EXPECT_EQ(file.tracks[0].sync_samples, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(Mp4MuxTest, LateFirstFrameGetsAnEmptyEdit) {
    auto mux = Mp4Muxer::create(path, 16, 16, std::nullopt);
    ASSERT_TRUE(mux.ok());
    const auto key = bytes({0, 0, 1, 0x67, 0x42, 0, 0x0A, 0, 0, 1, 0x68, 1, 0, 0, 1, 0x65, 1});
    ASSERT_TRUE(mux->add_video(key, 5'000'000, 333333).ok());
    ASSERT_TRUE(mux->finish().ok());
    const Mp4File file = read_mp4(path);
    ASSERT_TRUE(file.ok) << file.problem;
    ASSERT_EQ(file.tracks.size(), 1u);
    // The frame starts at 5,000,000 units of 100 ns, or 500 ms. The movie's length counts that
    // wait as well: 500 + 33.3 gives 533.
    EXPECT_EQ(file.tracks[0].empty_edit_ms, 500u);
    EXPECT_EQ(file.movie_duration_ms, 533u);
}

TEST_F(Mp4MuxTest, UnwritableFolderIsAnOpenError) {
    auto mux = Mp4Muxer::create(path / "missing" / "x.mp4", 16, 16, std::nullopt);
    ASSERT_FALSE(mux.ok());
    // The Windows error 110 (0x6E), "open failed", in HRESULT form; the cast is needed because the
    // code is a signed 32-bit value.
    EXPECT_EQ(mux.error().code, static_cast<std::int32_t>(0x8007006E));
}

}  // namespace
}  // namespace tavrin::recording
