#include "gui/preview/preview_files.hpp"

#include <cstring>
#include <system_error>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/picture.hpp"
#include "features/capture/capture_files.hpp"
#include "gui/preview/preview_rules.hpp"

namespace tavrin::gui::preview {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr int kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike

bool is_png(std::string_view bytes) {
    return bytes.size() > 7 && std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

Result<std::string, std::string> read_whole(const std::filesystem::path& path) {
    auto read = read_file_if_exists(path);
    if (!read) return err(cant_be_read_message(path, read.error()));
    if (!*read) return err(cant_be_read_message(path, os_error_text(kFileNotFound)));
    return std::move(**read);
}

}  // namespace

Result<Picture, std::string> decode_picture(std::string_view bytes) {
    if (is_png(bytes)) return decode_png(bytes);
    return decode_any_picture(bytes);
}

namespace {

bool is_jpeg_extension(std::string_view ext) { return ext == "jpg" || ext == "jpeg"; }

// The same file, by the file system's own judgement (case, links and short names included).
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    if (!ec && same) return true;
    const auto ca = std::filesystem::canonical(a, ec);
    if (ec) return false;
    const auto cb = std::filesystem::canonical(b, ec);
    return !ec && ca == cb;
}

Status<std::string> write_beside_and_move(const std::filesystem::path& target, std::string_view bytes) {
    // A failed write removes its own temporary.
    auto written = write_file_atomic(target, temp_path_appending(target), bytes, FlushMode::flush);
    if (!written) return err(cant_be_saved_message(target, written.error()));
    return ok_unit;
}

// A recording may be hundreds of megabytes: copied by the file system, not through memory.
Status<std::string> copy_beside_and_move(const std::filesystem::path& source, const std::filesystem::path& target) {
    const std::filesystem::path temp = temp_path_appending(target);
    // The temporary is made anew, as write_file_anew makes one: a leftover file of that name goes
    // first, and a link there is never copied through.
    (void)remove_file_only(temp);
    std::error_code ec;
    std::filesystem::copy_file(source, temp, std::filesystem::copy_options::none, ec);
    if (ec) {
        (void)remove_file_only(temp);
        std::error_code ignored;
        if (!std::filesystem::exists(source, ignored)) return err(cant_be_read_message(source, error_code_text(ec)));
        return err(cant_be_saved_message(target, error_code_text(ec)));
    }
    auto moved = replace_file(temp, target, FlushMode::flush);
    if (!moved) {
        (void)remove_file_only(temp);
        return err(cant_be_saved_message(target, moved.error()));
    }
    return ok_unit;
}

}  // namespace

Result<std::string, std::string> picture_file_as_png(const std::filesystem::path& path) {
    auto bytes = read_whole(path);
    if (!bytes) return err(std::move(bytes).error());
    if (is_png(*bytes)) return bytes;
    auto picture = decode_picture(*bytes);
    if (!picture) return err(cant_be_read_message(path, picture.error()));
    return encode_picture(*picture, PictureFormat::Png);
}

Status<std::string> save_capture_as(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (same_file(source, target)) return ok_unit;
    const std::string a = lower_extension(file_name_text(source));
    const std::string b = lower_extension(file_name_text(target));
    const bool format_change = (a == "png" && is_jpeg_extension(b)) || (is_jpeg_extension(a) && b == "png");
    if (!format_change) return copy_beside_and_move(source, target);
    auto bytes = read_whole(source);
    if (!bytes) return err(std::move(bytes).error());
    auto picture = decode_picture(*bytes);
    if (!picture) return err(cant_be_read_message(source, picture.error()));
    auto encoded = encode_picture(*picture, is_jpeg_extension(b) ? PictureFormat::Jpeg : PictureFormat::Png);
    if (!encoded) return err(std::move(encoded).error());
    return write_beside_and_move(target, *encoded);
}

}  // namespace tavrin::gui::preview
