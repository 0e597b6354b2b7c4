#include "gui/settings/sign_in_value.hpp"

#include <windows.h>

#include <string>

namespace tavrin::gui {

namespace {

bool valid_utf16(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::wstring lowered(std::wstring_view text) {
    std::wstring out(text);
    if (!out.empty()) CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

}  // namespace

bool sign_in_value_names(std::wstring_view value, std::wstring_view program_path) {
    if (program_path.empty() || value.size() > 2048 || !valid_utf16(value)) return false;
    return lowered(value).find(lowered(program_path)) != std::wstring::npos;
}

}  // namespace tavrin::gui
