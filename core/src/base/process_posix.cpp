#include "base/process.hpp"

#include <unistd.h>

namespace tavrin {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace tavrin
