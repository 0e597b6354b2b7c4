// The writer the program ships: Media Foundation's sink writer. The copy with the test services links
// test_backends/mp4_writer_win.cpp in its place.
#include "features/recording/mp4_writer.hpp"

#include "features/recording/mp4_writer_mf_win.hpp"

namespace tavrin::recording {

Result<Mp4Writer, WindowsError> create_mp4_writer(const std::filesystem::path& path, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t fps, bool audio,
                                                  std::uint32_t rate, bool hardware) {
    return create_mf_writer(path, width, height, fps, audio, rate, hardware);
}

}  // namespace tavrin::recording
