// The replay-and-mutate driver that stands in for libFuzzer where the compiler has none (gcc).
// Each fuzz target defines LLVMFuzzerTestOneInput and the bytes its mutations insert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tavrin::fuzz {

// Bytes worth inserting or overwriting for this target's format (its tokens, its magic numbers).
std::string_view mutation_bytes();

// A target's check: when it fails, the run ends with its words (libFuzzer keeps the input).
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace tavrin::fuzz
