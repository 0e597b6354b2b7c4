// OpenGL on the GUI thread: one rendering context shared by every window (each window's device
// context gets the same pixel format, and the context is made current on it before its frame),
// and textures as move-only owners. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "base/result.hpp"

namespace tavrin::gui {

// Gives the device context a 32-bit double-buffered RGBA format; every window that shares the
// GL context needs the same one.
Status<std::string> set_gl_pixel_format(HDC dc);

class GlContext {
public:
    GlContext() = default;
    static Result<GlContext, std::string> create(HDC dc);
    GlContext(GlContext&& other) noexcept;
    GlContext& operator=(GlContext&& other) noexcept;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    ~GlContext();

    bool make_current(HDC dc) const;
    explicit operator bool() const { return rc_ != nullptr; }

private:
    HGLRC rc_ = nullptr;
};

// A GL texture name; deleted (only when non-zero) by its owner on the GUI thread, with the shared
// context current.
class GlTexture {
public:
    GlTexture() = default;
    // Uploads straight RGBA rows, linear filtering, clamped edges, no mipmaps.
    static GlTexture from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
    GlTexture(GlTexture&& other) noexcept
        : width_(std::exchange(other.width_, 0u)), height_(std::exchange(other.height_, 0u)), id_(other.release()) {}
    GlTexture& operator=(GlTexture&& other) noexcept;
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    ~GlTexture() { reset(); }

    std::uint32_t id() const { return id_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    explicit operator bool() const { return id_ != 0; }
    // ImGui's texture id for this texture.
    void* imgui_id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id_)); }
    std::uint32_t release();
    void reset();

    // Replaces the pixels in place; false (and nothing changed) without a texture of that size.
    bool replace_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
    // Builds the mipmaps and samples them trilinearly, so that a much reduced picture stays smooth.
    // Needs GL 3.0's glGenerateMipmap; without it the texture stays as it was.
    void generate_mipmaps();

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t id_ = 0;
};

// The back buffer's pixels, top row first (GL reads bottom-up).
std::string read_back_buffer(std::int32_t width, std::int32_t height);

}  // namespace tavrin::gui
