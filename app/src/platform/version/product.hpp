// The product's name, as the user meets it (window and tray texts, messages, the Run value) and as the
// program file is named; made from the one name the build gives (product_name.h).
#pragma once

#include <string_view>

#include "platform/version/product_name.h"

namespace tavrin {

inline constexpr std::string_view kProductName = TAVRIN_PRODUCT_NAME;  // "Tavrin Clipboard Manager"
inline constexpr std::wstring_view kProductNameWide = L"" TAVRIN_PRODUCT_NAME;
// "Tavrin Clipboard Manager.exe": the program in a release zip and in its staging folder.
inline constexpr std::string_view kProgramFileName = TAVRIN_PRODUCT_NAME ".exe";

}  // namespace tavrin
