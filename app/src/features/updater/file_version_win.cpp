#include <windows.h>

#include <vector>

#include "base/text.hpp"
#include "features/updater/download_check.hpp"

namespace tavrin {

std::optional<std::string> read_file_version(const std::filesystem::path& path) {
    const std::wstring wide = path.native();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
    if (size == 0) return std::nullopt;
    std::vector<unsigned char> block(size, 0);
    if (GetFileVersionInfoW(wide.c_str(), 0, size, block.data()) == FALSE) return std::nullopt;
    void* value = nullptr;
    UINT units = 0;
    // Only the US English / Unicode block: the one this program's own resource has.
    if (VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\FileVersion", &value, &units) == FALSE ||
        value == nullptr || units == 0) {
        return std::nullopt;
    }
    const std::u16string_view text(static_cast<const char16_t*>(value), units);
    std::string out = utf16_to_utf8(text);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

}  // namespace tavrin
