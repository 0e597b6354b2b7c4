// A small MP4 (ISO base media) muxer for the test writer: one H.264 track ("avc1", from Annex B
// access units) and optionally one AAC track ("mp4a", from raw AAC frames). Samples go to the
// file's "mdat" as they come; the sample tables are kept in memory and written as "moov" by
// finish(). One owner thread; not used by the shipped writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

#include "base/result.hpp"
#include "features/recording/mp4_writer.hpp"

namespace tavrin::recording {

struct MuxAudioFormat {
    std::uint32_t rate = 48000;
    std::uint16_t channels = 2;
    std::uint32_t frame_length = 1024;       // samples per AAC frame and channel
    std::uint32_t bit_rate = 192000;
    std::vector<std::uint8_t> config;        // AudioSpecificConfig
};

// Start codes split an Annex B stream into NAL units (without their start codes).
std::vector<std::span<const std::uint8_t>> split_annex_b(std::span<const std::uint8_t> stream);

// AudioSpecificConfig of AAC-LC at `rate` with `channels`.
std::vector<std::uint8_t> aac_lc_config(std::uint32_t rate, std::uint16_t channels);

class Mp4Muxer {
public:
    // Creates (or truncates) the file and writes its header. Errors as HRESULTs of the Win32 codes
    // ERROR_OPEN_FAILED and ERROR_WRITE_FAULT, as a sink writer would report them.
    static Result<Mp4Muxer, WindowsError> create(const std::filesystem::path& path, std::uint32_t width,
                                                 std::uint32_t height, std::optional<MuxAudioFormat> audio);

    // One access unit in Annex B form at `time` (100 ns units). The first parameter sets move into
    // the track's description (the first unit must carry them); repeats are dropped, changed ones
    // stay in the sample.
    Status<WindowsError> add_video(std::span<const std::uint8_t> access_unit, std::int64_t time, std::int64_t duration);

    // One raw AAC frame (frame_length samples a channel).
    Status<WindowsError> add_audio(std::span<const std::uint8_t> frame);

    // Writes the sample tables and completes the file.
    Status<WindowsError> finish();

private:
    struct Track {
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint32_t> sizes;
        std::vector<std::int64_t> times;  // video: sample times; audio: unused (fixed frame length)
        std::vector<std::uint32_t> sync;  // 1-based sample numbers of key frames (video)
        std::int64_t last_duration = 0;
    };

    Status<WindowsError> append(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> movie_box() const;

    std::ofstream file_;
    std::uint64_t position_ = 0;
    std::uint64_t mdat_start_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::optional<MuxAudioFormat> audio_;
    std::vector<std::uint8_t> sps_;
    std::vector<std::uint8_t> pps_;
    Track video_;
    Track sound_;
    bool finished_ = false;
};

}  // namespace tavrin::recording
