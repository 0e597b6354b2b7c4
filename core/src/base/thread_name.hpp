// Names the calling thread for debuggers and crash reports; failures are ignored.
#pragma once

#include <string_view>

namespace tavrin {

void set_current_thread_name(std::string_view name);

}  // namespace tavrin
