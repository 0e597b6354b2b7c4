// Facts about the running process.
#pragma once

#include <cstdint>

namespace tavrin {

std::uint32_t current_process_id();

}  // namespace tavrin
