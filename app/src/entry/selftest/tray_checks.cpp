// Group "Tray and clipboard formats".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/le_bytes.hpp"
#include "base/text.hpp"
#include "entry/selftest/check_groups.hpp"
#include "entry/selftest/pixels.hpp"
#include "features/capture/file_drop.hpp"
#include "features/shell/recording_icon.hpp"
#include "pasteboard/formats.hpp"

namespace tavrin {

namespace {

// Only opaque pure white counts, so blended edge pixels of the digits are left out. The bound i +
// 4 <= size also keeps an incomplete last pixel from being read.
std::size_t white_pixels(const std::vector<std::uint8_t>& px) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 4 <= px.size(); i += 4)
        if (px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255 && px[i + 3] == 255) ++n;
    return n;
}

// The little-endian 32-bit value at `at`; 0 when the bytes end before it.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) { return at + 4 > bytes.size() ? 0 : get_u32(bytes, at); }

}  // namespace

void run_tray_checks(CheckRun& run) {
    print_group_header(run, "Tray and clipboard formats");
    const std::vector<std::uint8_t> icon = recording_icon_pixels(32, 12);
    const auto red = pixel_at(icon, 32, 32, 16, 3);
    const auto corner = pixel_at(icon, 32, 32, 0, 0);
    // The corner needs only a low alpha, under 60 of 255, while the point near the top edge must
    // match the red exactly.
    report_check(run, "the recording icon is red with transparent corners",
                 red == PixelRgba{217, 58, 47, 255} && corner && corner->a < 60);
    report_check(run, "the recording icon shows the seconds in white", white_pixels(icon) >= 41);
    report_check(run, "from 100 s on it shows minutes", white_pixels(recording_icon_pixels(16, 130)) >= 1);
    // The registered format's id is the system's business; the bytes are the rule.
    const std::vector<ClipboardEntry> drop = file_drop_entries_with(
        path_from_utf8("D:\\Videos\\Screen Recording.mp4"), [](std::string_view) { return 0xC0F0u; });
    const std::string hdrop = drop.empty() ? std::string() : drop[0].data;
    // The data starts with a 20-byte DROPFILES header: offset 0 holds where the path begins, so
    // 20, and offset 16 the flag for wide characters. Two wide NULs are 4 zero bytes, which makes
    // 24 the least size.
    report_check(run, "a file copy is CF_HDROP with a wide, double-NUL path",
                 !drop.empty() && drop[0].format == clipboard_format::hdrop && hdrop.size() >= 24 &&
                     u32_at(hdrop, 0) == 20 && u32_at(hdrop, 16) == 1 &&
                     hdrop.ends_with(std::string_view("\0\0\0\0", 4)));
    // The value 1 is DROPEFFECT_COPY as a little-endian 32-bit number. The explicit length 4 is
    // needed because the literal would otherwise end at its first NUL.
    report_check(run, "and asks for a copy, not a move",
                 drop.size() >= 2 && drop[1].data == std::string_view("\x01\0\0\0", 4));
    // CF_HDROP has to come out as public.file-url, and in first place.
    const std::vector<std::string> types = neutral_types_for_formats({"CF_HDROP", "Preferred DropEffect"}, false, 0);
    report_check(run, "the engine leaves the recording's file copy out of the history",
                 !types.empty() && types.front() == "public.file-url");
}

}  // namespace tavrin
