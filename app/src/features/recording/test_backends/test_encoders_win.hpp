// The test writer's sink: openh264 for H.264, vo-aacenc for AAC and our own muxer, for the tests and
// the copy with the test services (Wine has neither encoder nor MP4 sink). Recording thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "features/recording/mp4_writer.hpp"

namespace tavrin::recording {

// Streams: 0 video (NV12 frames of width × height), 1 sound (16-bit stereo at `rate`) when `audio`.
// Frame skipping is off, so every frame handed in is stored at its time stamp.
Result<std::unique_ptr<MediaSink>, WindowsError> create_test_encoder_sink(const std::filesystem::path& path,
                                                                         std::uint32_t width, std::uint32_t height,
                                                                         std::uint32_t fps, bool audio,
                                                                         std::uint32_t rate, std::uint32_t bit_rate);

}  // namespace tavrin::recording
