// The steps of the sign-in entry apart, for tests that use their own value name or program path.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace tavrin {

// Writes (with a program path) or removes (on == false) the value `name` under HKCU's Run key.
// With on and a program path that couldn't be found (its error code), nothing is written.
Status<std::string> apply_sign_in_value(bool on, const std::wstring& name,
                                        const Result<std::wstring, std::uint32_t>& program);

}  // namespace tavrin
