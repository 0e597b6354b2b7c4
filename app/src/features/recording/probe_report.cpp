#include "features/recording/probe_report.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "features/recording/nv12.hpp"

namespace tavrin::recording {

std::string format_probe_report(const ProbeReport& r) {
    const double fps = r.seconds > 0 ? static_cast<double>(r.frames) / r.seconds : 0.0;
    const char* sound = r.aac ? "AAC" : (r.audio ? "yes" : "none");
    return fmt::format(
        "{} {}x{}, {} frames, {:.2f} s ({:.1f} fps), sound: {}, centre colour #{:02X}{:02X}{:02X} (frame buffer {} "
        "bytes, stride {})",
        r.h264 ? "H.264" : "not H.264", r.width, r.height, r.frames, r.seconds, fps, sound, r.centre[0], r.centre[1],
        r.centre[2], r.buffer_len, r.stride);
}

std::string probe_step_error(const std::string& step, const std::string& windows_error) {
    return fmt::format("{}: {}", step, windows_error);
}

Picture bitmap_to_rgba(std::uint32_t width, std::uint32_t height, std::int32_t stride,
                       std::span<const std::uint8_t> bytes) {
    Picture out;
    if (width == 0 || height == 0) return out;
    out.width = width;
    out.height = height;
    out.rgba.resize(std::size_t{width} * height * 4);
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(stride)));
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t row = stride < 0 ? height - 1 - y : y;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t at = row * row_bytes + std::uint64_t{x} * 4;
            unsigned char* p = &out.rgba[(std::size_t{y} * width + x) * 4];
            if (at + 3 < bytes.size()) {
                p[0] = bytes[at + 2];
                p[1] = bytes[at + 1];
                p[2] = bytes[at];
            } else {
                p[0] = 255;
                p[1] = 0;
                p[2] = 255;
            }
            p[3] = 255;
        }
    }
    return out;
}

std::array<std::uint8_t, 3> centre_colour(std::uint32_t width, std::uint32_t height, std::int32_t stride,
                                          std::span<const std::uint8_t> bytes) {
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(stride)));
    const std::uint64_t at = row_bytes * (height / 2) + std::uint64_t{width / 2} * 4;
    if (at + 3 >= bytes.size()) return {0, 0, 0};
    return {bytes[at + 2], bytes[at + 1], bytes[at]};
}

std::vector<std::uint8_t> nv12_to_rgb32(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> nv12) {
    std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
    if (nv12.size() < nv12_size(width, height)) return out;
    // Inverses of the writer's integer matrices (limited range), in 1/256 steps.
    const bool bt601 = colour_matrix_for_height(height) == ColourMatrix::Bt601;
    const int ky = 298;
    const int rv = bt601 ? 409 : 459, gu = bt601 ? 100 : 55, gv = bt601 ? 208 : 136, bu = bt601 ? 516 : 541;
    const std::uint8_t* chroma = nv12.data() + std::size_t{width} * height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const int c = ky * (nv12[std::size_t{y} * width + x] - 16);
            const std::uint8_t* uv = chroma + std::size_t{y / 2} * width + (x & ~1u);
            const int u = uv[0] - 128, v = uv[1] - 128;
            std::uint8_t* p = &out[(std::size_t{y} * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::clamp((c + bu * u + 128) >> 8, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp((c - gu * u - gv * v + 128) >> 8, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp((c + rv * v + 128) >> 8, 0, 255));
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace tavrin::recording
