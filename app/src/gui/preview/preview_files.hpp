// The file work behind the Preview's Copy and Save As: a capture as PNG bytes, and a copy of a
// capture under another name or format. Plain functions, any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/picture.hpp"
#include "base/result.hpp"

namespace tavrin::gui::preview {

// Any picture the decoders know (PNG, JPEG, BMP, ...) as 8-bit RGBA; the error is the decoder's text.
Result<Picture, std::string> decode_picture(std::string_view bytes);

// The file's own bytes when they are a PNG; otherwise the decoded picture (JPEG, BMP, ...)
// encoded as PNG. The error is "{} can't be read ({})." or the encoder's text.
Result<std::string, std::string> picture_file_as_png(const std::filesystem::path& path);

// The same file as the source (however the target is spelled: case, links, short names): done,
// nothing touched. PNG to JPEG or back: decoded and encoded anew. Anything else: a byte copy.
// The target is written beside itself first and then moved over, so a failed save never leaves
// a half-written file where the user's was.
Status<std::string> save_capture_as(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tavrin::gui::preview
