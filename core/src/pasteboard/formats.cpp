/*
 * Translates both ways between Windows clipboard formats and the engine's neutral types and
 * contents, touching only bytes and names. For a read, format ids become names, the names become
 * an ordered list of neutral types, and the bytes fetched for a format are trimmed or decoded to
 * UTF-8. For a write, a content becomes a list of entries with their terminators added, and the
 * ids of registered formats come from a callback. No function keeps state between calls.
 */
#include "pasteboard/formats.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/le_bytes.hpp"
#include "base/text.hpp"
#include "pasteboard/dib_png.hpp"
#include "pasteboard/types.hpp"

namespace tavrin {

namespace {

// The names are views of string literals, so they stay valid for the whole run. An id missing
// here, such as 3, ends up with a numbered name, "CF_3".
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 7> standard_names = {{
    {clipboard_format::text, clipboard_name::text},
    {clipboard_format::bitmap, "CF_BITMAP"},
    {clipboard_format::oem_text, clipboard_name::oem_text},
    {clipboard_format::dib, clipboard_name::dib},
    {clipboard_format::unicode_text, clipboard_name::unicode_text},
    {clipboard_format::hdrop, clipboard_name::hdrop},
    {clipboard_format::dibv5, clipboard_name::dibv5},
}};

bool has_name(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Low byte first whatever the host's byte order: 0x20AC is appended as AC 20.
void append_u16le(std::string& out, char16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

std::string with_nul(std::string_view text) {
    std::string out(text);
    out.push_back('\0');
    return out;
}

}  // namespace

std::optional<std::string_view> standard_clipboard_format_name(std::uint32_t id) {
    for (const auto& [known, name] : standard_names) {
        if (known == id) return name;
    }
    return std::nullopt;
}

std::string numbered_clipboard_format_name(std::uint32_t id) { return "CF_" + std::to_string(id); }

// The fixed table comes before `registered`: 13 gives "CF_UNICODETEXT" whatever is passed with it.
// 0xC001 with an empty `registered` gives "CF_49153".
std::string clipboard_format_name_from(std::uint32_t id, std::string_view registered) {
    if (std::optional<std::string_view> name = standard_clipboard_format_name(id)) return std::string(*name);
    if (id >= clipboard_format::first_registered && !registered.empty()) return std::string(registered);
    return numbered_clipboard_format_name(id);
}

void push_unique_name(std::vector<std::string>& names, std::string_view name) {
    if (!has_name(names, name)) names.emplace_back(name);
}

// The order of the pushes below sets the order of the result; the order of `names` has no
// influence. Several Windows names may stand for one neutral type and still yield it once: CF_TEXT
// beside CF_UNICODETEXT gives one plain-text type.
std::vector<std::string> neutral_types_for_formats(const std::vector<std::string>& names, bool can_include_read,
                                                   std::uint32_t can_include_value) {
    namespace n = clipboard_name;
    auto any = [&](std::initializer_list<std::string_view> wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view w) { return has_name(names, w); });
    };
    std::vector<std::string> types;
    const bool picture = any({n::png, n::image_png, n::dib, n::dibv5});
    if (any({n::engine_item})) push_unique_name(types, pasteboard_type::engine_item);
    // A file drop next to a picture is how browsers offer a dragged image; file descriptors are files always.
    if ((any({n::hdrop}) && !picture) || any({n::file_group_w, n::file_group}))
        push_unique_name(types, pasteboard_type::file_url);
    // The two marker names conceal by their mere presence. The history value counts only when it
    // was really read, so a 0 passed along with `can_include_read` false conceals nothing.
    if (any({n::exclude_monitor, n::viewer_ignore}) || (can_include_read && can_include_value == 0))
        push_unique_name(types, pasteboard_type::concealed);
    if (any({n::unicode_text, n::text, n::oem_text})) push_unique_name(types, pasteboard_type::plain_text);
    if (any({n::rtf})) push_unique_name(types, pasteboard_type::rtf);
    if (any({n::html})) push_unique_name(types, pasteboard_type::html);
    if (picture) push_unique_name(types, pasteboard_type::png);
    return types;
}

std::optional<std::uint32_t> can_include_value_from(std::string_view data) {
    if (data.size() < 4) return std::nullopt;
    return get_u32(data, 0);
}

// The cap counts UTF-16 units, not characters, so it can fall inside a surrogate pair and leave an
// unpaired half for the conversion. Seven bytes hold three units.
std::string text_from_utf16le(std::string_view bytes, std::size_t max_units) {
    const std::size_t available = std::min(bytes.size() / 2, max_units);
    std::u16string units;
    units.reserve(available);
    for (std::size_t i = 0; i < available; ++i) {
        // Plain char may be signed: without this cast a low byte of 0xE9 would widen to a negative
        // number and overwrite the high byte of the unit.
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        const auto unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    return utf16_to_utf8(units);
}

// "A" becomes 41 00 00 00, and an empty text still gives the two zero bytes of the terminator.
std::string utf16le_with_terminator(std::string_view text) {
    const std::u16string units = utf8_to_utf16(text);
    std::string out;
    out.reserve((units.size() + 1) * 2);
    for (char16_t unit : units) append_u16le(out, unit);
    append_u16le(out, 0);
    return out;
}

// Without a 0 byte find answers npos, which substr takes as "to the end". The result is a view
// into `data` and must not outlive it.
std::string_view bytes_before_nul(std::string_view data) { return data.substr(0, data.find('\0')); }

std::string_view cut_after_png_end(std::string_view data) {
    // Searched from the back, so the same four letters occurring by chance in earlier image data
    // don't cut the picture short. A match at 100 keeps bytes 0 to 107: four for the type, four
    // for the CRC.
    const std::size_t at = data.rfind("IEND");
    if (at == std::string_view::npos) return data;
    // The chunk type is followed by its 4-byte CRC; anything after that is padding.
    const std::size_t end = std::min(data.size(), at + 8);
    return data.substr(0, end);
}

// A picture that can't be converted to a DIB is still offered, as PNG alone. `register_format` is
// asked only for formats that get an entry, so a plain text without flavours never calls it.
std::vector<ClipboardEntry> clipboard_entries_for_content_with(const ClipContent& content,
                                                               const FormatRegistrar& register_format) {
    std::vector<ClipboardEntry> entries;
    if (const auto* image = std::get_if<ClipImage>(&content)) {
        entries.push_back({register_format(clipboard_name::png), image->png});
        if (std::optional<std::string> dib = png_to_dib(image->png))
            entries.push_back({clipboard_format::dib, std::move(*dib)});
        return entries;
    }
    const auto& text = std::get<ClipText>(content);
    entries.push_back({clipboard_format::unicode_text, utf16le_with_terminator(text.text)});
    if (text.rtf) entries.push_back({register_format(clipboard_name::rtf), with_nul(*text.rtf)});
    // Written as stored: the HTML clipboard description header is neither added nor removed.
    if (text.html) entries.push_back({register_format(clipboard_name::html), with_nul(*text.html)});
    return entries;
}

// Trailing separators are dropped first, so "C:\Tools\" gives "Tools", while "C:\" shrinks to the
// bare drive "C:" and gives an empty stem.
std::string program_file_stem(std::string_view path) {
    while (!path.empty() && is_path_separator(path.back())) path.remove_suffix(1);
    std::size_t start = path.size();
    while (start > 0 && !is_path_separator(path[start - 1])) --start;
    const std::string_view name = path.substr(start);
    // A bare drive ("C:") or an empty path is no file name.
    if (name.empty() || (start == 0 && name.back() == ':')) return {};
    // The extension rule below would cut this at its second dot and answer ".".
    if (name == "..") return std::string(name);
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a name, not an extension: ".profile" stays whole. Only the last
    // extension goes, so "a.tar.gz" gives "a.tar".
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

}  // namespace tavrin
