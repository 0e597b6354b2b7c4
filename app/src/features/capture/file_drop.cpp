#include "features/capture/file_drop.hpp"

#include "base/le_bytes.hpp"
#include "base/text.hpp"

namespace tavrin {

std::string drop_files_bytes(const std::filesystem::path& path) {
    // Through UTF-8, so an unpaired surrogate in a Windows name becomes U+FFFD.
    const std::u16string units = utf8_to_utf16(path_to_utf8(path));
    std::string out;
    out.reserve(kDropFilesHeaderBytes + (units.size() + 2) * 2);
    put_u32(out, kDropFilesHeaderBytes);  // pFiles: the names follow the header
    put_u32(out, 0);                      // pt.x
    put_u32(out, 0);                      // pt.y
    put_u32(out, 0);                      // fNC
    put_u32(out, 1);                      // fWide
    for (const char16_t unit : units) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    out.append(4, '\0');  // the name's terminator and the list's
    return out;
}

std::vector<ClipboardEntry> file_drop_entries_with(const std::filesystem::path& path,
                                                   const FormatRegistrar& register_format) {
    std::vector<ClipboardEntry> entries;
    entries.push_back({clipboard_format::hdrop, drop_files_bytes(path)});
    // Without the format's id the receiver falls back to its own default (a copy, for files).
    const std::uint32_t preferred = register_format(kPreferredDropEffectFormat);
    if (preferred == 0) return entries;
    std::string effect;
    put_u32(effect, kDropEffectCopy);
    entries.push_back({preferred, std::move(effect)});
    return entries;
}

}  // namespace tavrin
