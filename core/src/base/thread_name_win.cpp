#include <windows.h>

#include "base/dyn_calls_win.hpp"
#include "base/text.hpp"
#include "base/thread_name.hpp"

namespace tavrin {

void set_current_thread_name(std::string_view name) {
    const auto set = dyn::set_thread_description();
    if (set == nullptr) return;
    std::wstring wide = utf8_to_wide(name);
    set(GetCurrentThread(), wide.c_str());
}

}  // namespace tavrin
