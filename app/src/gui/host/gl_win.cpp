/*
 * Wraps the OpenGL calls the GUI needs: a window's pixel format, the rendering context, textures
 * and reading back a drawn frame. The order is fixed: set_gl_pixel_format on a device context,
 * then GlContext::create on it, then textures, which need a context that is current. GlContext and
 * GlTexture each own one handle, and zero or null marks an object that owns nothing, which is how
 * moved-from objects are left.
 */
#include "gui/host/gl_win.hpp"

#include <GL/gl.h>
#include <fmt/format.h>

#include <cstring>
#include <utility>

#include "base/os_error.hpp"

namespace tavrin::gui {

// Must come before the context is created, and Windows lets a window's pixel format be set only
// once. ChoosePixelFormat returns the nearest match, so the format may differ from the one
// described here.
Status<std::string> set_gl_pixel_format(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0) return err(fmt::format("no pixel format ({})", last_os_error_text()));
    if (!SetPixelFormat(dc, format, &pfd)) return err(fmt::format("pixel format refused ({})", last_os_error_text()));
    return ok_unit;
}

// On success the new context is also current on `dc`. If it can't be made current, the local
// object's destructor deletes it on the way out.
Result<GlContext, std::string> GlContext::create(HDC dc) {
    GlContext context;
    context.rc_ = wglCreateContext(dc);
    if (context.rc_ == nullptr) return err(fmt::format("no OpenGL context ({})", last_os_error_text()));
    if (!context.make_current(dc)) return err(std::string("the OpenGL context can't be made current"));
    return context;
}

GlContext::GlContext(GlContext&& other) noexcept : rc_(std::exchange(other.rc_, nullptr)) {}

GlContext& GlContext::operator=(GlContext&& other) noexcept {
    if (this != &other) {
        this->~GlContext();
        rc_ = std::exchange(other.rc_, nullptr);
    }
    return *this;
}

GlContext::~GlContext() {
    if (rc_ == nullptr) return;
    // Unbound only if it is this thread's current context, so another one that is current stays
    // so.
    if (wglGetCurrentContext() == rc_) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc_);
    rc_ = nullptr;
}

bool GlContext::make_current(HDC dc) const {
    if (rc_ == nullptr) return false;
    // Both handles are compared because the windows share one context: with the context alone, a
    // second window's frame would be drawn into the first window.
    if (wglGetCurrentContext() == rc_ && wglGetCurrentDC() == dc) return true;
    return wglMakeCurrent(dc, rc_) != FALSE;
}

// Returns an empty texture, not an error, for a zero side or too few bytes: 2 by 2 pixels need 16.
// Surplus bytes are ignored. The new texture stays bound.
GlTexture GlTexture::from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    GlTexture texture;
    if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4) return texture;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return texture;
    texture.id_ = id;
    texture.width_ = width;
    texture.height_ = height;
    glBindTexture(GL_TEXTURE_2D, id);
    // GL's default reducing filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL_CLAMP_TO_EDGE is GL 1.2, absent from the 1.1 header Windows ships.
    constexpr GLint kClampToEdge = 0x812F;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampToEdge);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampToEdge);
    // Alignment is context state that an earlier upload may have changed. Rows here are packed at
    // width * 4 bytes; an alignment of 8 would make GL read a 3-pixel row as 16 bytes instead of
    // 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}

GlTexture& GlTexture::operator=(GlTexture&& other) noexcept {
    if (this != &other) {
        reset();
        // The sizes are taken before release(), which sets the other texture's sizes to zero.
        width_ = std::exchange(other.width_, 0u);
        height_ = std::exchange(other.height_, 0u);
        id_ = other.release();
    }
    return *this;
}

// Gives the name up without deleting it: from here on the caller has to delete it.
std::uint32_t GlTexture::release() {
    width_ = 0;
    height_ = 0;
    return std::exchange(id_, 0u);
}

void GlTexture::reset() {
    width_ = 0;
    height_ = 0;
    // An empty texture makes no GL call, so it can be destroyed without a current context.
    if (id_ == 0) return;
    const GLuint id = id_;
    glDeleteTextures(1, &id);
    id_ = 0;
}

// Writes level 0 only: after generate_mipmaps the smaller levels keep the old picture until that
// is called again.
bool GlTexture::replace_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    if (id_ == 0 || width != width_ || height != height_ || rgba.size() < std::size_t{width} * height * 4)
        return false;
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba.data());
    return true;
}

namespace {

// GL 3.0, reached through the driver: the 1.1 header Windows ships lacks it. One GL context serves
// every window, so the entry point found once stays valid.
using GenerateMipmapFn = void(APIENTRY*)(GLenum);
constexpr GLint kLinearMipmapLinear = 0x2703;

// Looked up on the first call and kept, a null result included. wglGetProcAddress needs a current
// context, so the first call must come while one is.
GenerateMipmapFn generate_mipmap_fn() {
    static const auto fn = reinterpret_cast<GenerateMipmapFn>(
        reinterpret_cast<void*>(wglGetProcAddress("glGenerateMipmap")));
    return fn;
}

}  // namespace

void GlTexture::generate_mipmaps() {
    const GenerateMipmapFn fn = generate_mipmap_fn();
    if (fn == nullptr || id_ == 0) return;
    glBindTexture(GL_TEXTURE_2D, id_);
    fn(GL_TEXTURE_2D);
    // Switched only once the levels exist; on the early return the texture keeps its linear filter
    // and remains usable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kLinearMipmapLinear);
}

// Call it after drawing and before SwapBuffers, which leaves the back buffer's contents undefined.
// A width or height of zero or less gives an empty string.
std::string read_back_buffer(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::string pixels(row * static_cast<std::size_t>(height), '\0');
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::string flipped(pixels.size(), '\0');
    // Rows are copied in reverse order: with a height of 3, output row 0 comes from GL's row 2 and
    // output row 2 from GL's row 0.
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(flipped.data() + static_cast<std::size_t>(y) * row,
                    pixels.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    return flipped;
}

}  // namespace tavrin::gui
