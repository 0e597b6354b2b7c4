// The process's peak resident memory, for the benchmark's report.
#pragma once

#include <cstdint>

namespace tavrin::bench {

// Bytes; 0 when the system does not tell.
std::uint64_t peak_memory_bytes();

}  // namespace tavrin::bench
