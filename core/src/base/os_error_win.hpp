// The text of a failed Windows call's HRESULT, for the files that hold one. Windows only, any thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/os_error.hpp"

namespace tavrin {

inline std::string hr_text(HRESULT hr) { return hresult_text(static_cast<std::int32_t>(hr)); }

}  // namespace tavrin
