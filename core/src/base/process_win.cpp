#include "base/process.hpp"

#include <windows.h>

namespace tavrin {

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace tavrin
