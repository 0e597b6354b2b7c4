#include "features/shell/shell_ids.hpp"

#include <algorithm>

namespace tavrin {

bool is_windows_shell_class(std::string_view class_name) {
    return std::find(std::begin(kWindowsShellClasses), std::end(kWindowsShellClasses), class_name) !=
           std::end(kWindowsShellClasses);
}

}  // namespace tavrin
