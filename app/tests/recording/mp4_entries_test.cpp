/*
 * Writes a tiny movie with the muxer and reads back the names of its sample entries, which the
 * codec checks then judge. The fixture supplies the path, the writing and the removal, so a test
 * differs just in whether there is sound. A track or file that can't be read must give empty
 * names.
 */
#include "recording/mp4_entries.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording/mp4_mux.hpp"

namespace tavrin::recording {
namespace {

class Mp4EntriesTest : public ::testing::Test {
protected:
    // The test's name is part of the file name, so tests of this fixture don't share a file.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tavrin-entries-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                  ".mp4");
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    // A failed ASSERT leaves this helper but not the calling test, which then goes on to read the
    // file.
    void write(bool sound) {
        std::optional<MuxAudioFormat> audio;
        if (sound) audio = MuxAudioFormat{48000, 2, 1024, 192000, aac_lc_config(48000, 2)};
        auto mux = Mp4Muxer::create(path, 16, 16, audio);
        ASSERT_TRUE(mux.ok());
        const std::vector<std::uint8_t> key{0, 0, 1, 0x67, 0x42, 0, 0x0A, 0, 0, 1, 0x68, 1, 0, 0, 1, 0x65, 1};
        ASSERT_TRUE(mux->add_video(key, 0, 10).ok());
        if (sound) {
            ASSERT_TRUE(mux->add_audio(std::vector<std::uint8_t>{0x21, 0x10}).ok());
        }
        ASSERT_TRUE(mux->finish().ok());
    }
};

TEST_F(Mp4EntriesTest, VideoAndSound) {
    write(true);
    const SampleEntries e = read_sample_entries(path);
    EXPECT_EQ(e.video, "avc1");
    EXPECT_EQ(e.audio, "mp4a");
    EXPECT_TRUE(is_h264_entry(e.video));
    EXPECT_TRUE(is_aac_entry(e.audio));
}

TEST_F(Mp4EntriesTest, VideoOnly) {
    write(false);
    const SampleEntries e = read_sample_entries(path);
    EXPECT_EQ(e.video, "avc1");
    EXPECT_EQ(e.audio, "");
}

TEST_F(Mp4EntriesTest, NotAnMp4) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the read.
    std::ofstream(path, std::ios::binary) << "this is not a movie at all";
    const SampleEntries e = read_sample_entries(path);
    EXPECT_EQ(e.video, "");
    EXPECT_EQ(e.audio, "");
    EXPECT_EQ(read_sample_entries(path / "missing").video, "");
    EXPECT_FALSE(is_h264_entry("hvc1"));
    EXPECT_FALSE(is_aac_entry("ac-3"));
}

}  // namespace
}  // namespace tavrin::recording
