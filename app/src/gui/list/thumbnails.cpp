#include "gui/list/thumbnails.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/file_read.hpp"
#include "base/png_fast_decode.hpp"
#include "base/text.hpp"
#include "base/thumbnail.hpp"

namespace tavrin::gui {

PictureSize row_picture_pixels(std::uint32_t width, std::uint32_t height, float scale) {
    const float aspect = height == 0 ? 1.0f : static_cast<float>(width) / static_cast<float>(height);
    const float w = aspect >= 1 ? kRowPictureSide : kRowPictureSide * aspect;
    const float h = aspect >= 1 ? kRowPictureSide / aspect : kRowPictureSide;
    const float s = scale > 0 ? scale : 1.0f;
    const auto pixels = [s](float points) { return static_cast<std::uint32_t>(std::max(1.0f, std::round(points * s))); };
    return {pixels(w), pixels(h)};
}

Result<Picture, std::string> load_row_picture(const ClipItem& item, PictureSize pixels) {
    const std::optional<std::string>& file = item.thumb ? item.thumb : item.image;
    if (!file) return err(std::string("the item names no picture file"));
    const std::filesystem::path path = path_from_utf8(*file);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return err(std::string("the picture file can't be read"));
    if (size > kRowPictureFileBytes) return err(std::string("the picture file is larger than a thumbnail"));
    const std::optional<std::string> bytes = read_file_bytes(path);
    if (!bytes) return err(std::string("the picture file can't be read"));
    PictureScratch scratch;
    auto rows = decode_png_rows(*bytes, scratch, kRowPicturePixels);
    if (!rows) return err(std::move(rows).error());
    if (pixels.width >= rows->width || pixels.height >= rows->height) return picture_of(*rows);
    return shrink_picture(*rows, pixels, scratch);
}

}  // namespace tavrin::gui
