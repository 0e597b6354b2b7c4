// Windows clipboard formats as the engine knows them: ids, names, their neutral type names, and the
// byte layouts of the formats it reads and writes. Plain C++: the calls into Windows live in
// pasteboard/windows, which hands the raw bytes and names to these functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pasteboard/clip_content.hpp"

namespace tavrin {

// One format to put on the clipboard; a write hands a list of them to Windows in list order.
struct ClipboardEntry {
    std::uint32_t format = 0;
    std::string data;

    friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

namespace clipboard_format {
inline constexpr std::uint32_t text = 1;
inline constexpr std::uint32_t bitmap = 2;
inline constexpr std::uint32_t oem_text = 7;
inline constexpr std::uint32_t dib = 8;
inline constexpr std::uint32_t unicode_text = 13;
inline constexpr std::uint32_t hdrop = 15;
inline constexpr std::uint32_t dibv5 = 17;
// Ids from here up are registered formats and carry the name Windows keeps for them.
inline constexpr std::uint32_t first_registered = 0xC000;
}  // namespace clipboard_format

// Format names; every comparison with them is exact (same length, same case).
namespace clipboard_name {
inline constexpr std::string_view text = "CF_TEXT";
inline constexpr std::string_view oem_text = "CF_OEMTEXT";
inline constexpr std::string_view dib = "CF_DIB";
inline constexpr std::string_view dibv5 = "CF_DIBV5";
inline constexpr std::string_view unicode_text = "CF_UNICODETEXT";
inline constexpr std::string_view hdrop = "CF_HDROP";
inline constexpr std::string_view png = "PNG";
inline constexpr std::string_view image_png = "image/png";
inline constexpr std::string_view rtf = "Rich Text Format";
inline constexpr std::string_view html = "HTML Format";
inline constexpr std::string_view file_group_w = "FileGroupDescriptorW";
inline constexpr std::string_view file_group = "FileGroupDescriptor";
inline constexpr std::string_view exclude_monitor = "ExcludeClipboardContentFromMonitorProcessing";
inline constexpr std::string_view viewer_ignore = "Clipboard Viewer Ignore";
inline constexpr std::string_view can_include = "CanIncludeInClipboardHistory";
// Registered by the engine: every clipboard write of the engine carries it, without data.
inline constexpr std::string_view engine_item = "TavrinClipEngineItem";
}  // namespace clipboard_name

// The fixed name of a standard format id, none for any other id.
std::optional<std::string_view> standard_clipboard_format_name(std::uint32_t id);

// "CF_" and the id in decimal: the name of an id without a known name.
std::string numbered_clipboard_format_name(std::uint32_t id);

// The name of a format id given the name it is registered under (`registered`, empty when not
// known; consulted only for registered ids).
std::string clipboard_format_name_from(std::uint32_t id, std::string_view registered);

// The registered names the engine recognises, whose ids a reader looks up once.
inline constexpr std::array<std::string_view, 10> known_registered_names = {
    clipboard_name::png,          clipboard_name::image_png,       clipboard_name::rtf,
    clipboard_name::html,         clipboard_name::file_group_w,    clipboard_name::file_group,
    clipboard_name::exclude_monitor, clipboard_name::viewer_ignore, clipboard_name::can_include,
    clipboard_name::engine_item};

// Appends `name` unless an equal text is already listed.
void push_unique_name(std::vector<std::string>& names, std::string_view name);

// The neutral type names for the names of the formats on the clipboard, in a fixed order (the
// engine's own mark first).
std::vector<std::string> neutral_types_for_formats(const std::vector<std::string>& names, bool can_include_read,
                                                   std::uint32_t can_include_value);

// The CanIncludeInClipboardHistory value: the first 4 bytes, little-endian; none below 4 bytes.
std::optional<std::uint32_t> can_include_value_from(std::string_view data);

// CF_UNICODETEXT bytes as text: UTF-16LE units up to the first 0 unit (an odd last byte is
// ignored), at most `max_units` of them; an unpaired surrogate becomes U+FFFD.
std::string text_from_utf16le(std::string_view bytes, std::size_t max_units = SIZE_MAX);

// The text as UTF-16LE units followed by one 0 unit.
std::string utf16le_with_terminator(std::string_view text);

// The bytes before the first 0 byte, or all of them.
std::string_view bytes_before_nul(std::string_view data);

// PNG bytes cut after the last "IEND" chunk's CRC (4 bytes past the match, or the end of the
// data when that is nearer); data without "IEND" is taken whole.
std::string_view cut_after_png_end(std::string_view data);

// Answers the id of a registered format name; called each time an id is needed.
using FormatRegistrar = std::function<std::uint32_t(std::string_view name)>;

// The entries standing for a content: "PNG" then CF_DIB (when the PNG decodes) for a picture;
// CF_UNICODETEXT, then "Rich Text Format" and "HTML Format" (each 0-terminated) for a text.
std::vector<ClipboardEntry> clipboard_entries_for_content_with(const ClipContent& content,
                                                               const FormatRegistrar& register_format);

// The file stem of a program path: its last component without the last extension
// ("C:\\Windows\\notepad.exe" gives "notepad"); empty when there is no last component.
std::string program_file_stem(std::string_view path);

}  // namespace tavrin
