// Whether the Run value starts this program: the value, lower-cased, contains the program's path,
// lower-cased. Text that is not valid UTF-16 never counts. (Windows only: Windows' own case rules.)
#pragma once

#include <string_view>

namespace tavrin::gui {

bool sign_in_value_names(std::wstring_view value, std::wstring_view program_path);

}  // namespace tavrin::gui
