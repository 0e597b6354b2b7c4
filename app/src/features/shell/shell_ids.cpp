/*
 * Derives the window title from the instance id, so each id gets its own, and checks class names
 * by linear search.
 */
#include "features/shell/shell_ids.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace tavrin {

std::string asking_shell_title(std::string_view instance_id) {
    return fmt::format("{} (asking before it quits)", instance_id);
}

bool is_windows_shell_class(std::string_view class_name) {
    return std::find(std::begin(kWindowsShellClasses), std::end(kWindowsShellClasses), class_name) !=
           std::end(kWindowsShellClasses);
}

}  // namespace tavrin
