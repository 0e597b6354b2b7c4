// Snapshot mode's Preview picture: the demo picture at the size the pictures show it. Pure, any
// thread.
#pragma once

#include <cstdint>

#include "base/picture.hpp"

namespace tavrin::gui::preview {

inline constexpr std::uint32_t kSnapshotPictureWidth = 1280;
inline constexpr std::uint32_t kSnapshotPictureHeight = 800;
inline constexpr const char* kSnapshotPictureName = "Screenshot 2026-12-10 140533.png";

// The picture resized with a triangle filter (weights summing to 1, rows first, then columns);
// the picture itself when it already has that size.
Picture scale_picture(const Picture& picture, std::uint32_t width, std::uint32_t height);

}  // namespace tavrin::gui::preview
