// The shipped writer: Media Foundation's sink writer, H.264 video and AAC sound in an MP4 file.
// Recording thread only (COM for the multithreaded apartment and MFStartup done there).
#pragma once

#include "features/recording/mp4_writer.hpp"

namespace tavrin::recording {

Result<Mp4Writer, WindowsError> create_mf_writer(const std::filesystem::path& path, std::uint32_t width,
                                                 std::uint32_t height, std::uint32_t fps, bool audio,
                                                 std::uint32_t rate, bool hardware);

}  // namespace tavrin::recording
