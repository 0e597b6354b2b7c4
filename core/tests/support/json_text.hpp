// JSON texts as the tests write them.
#pragma once

#include <string_view>

#include "base/json.hpp"

namespace tavrin::testing {

// The value `text` holds; fails the running test (and gives null) when it isn't valid JSON.
json::Value parsed(std::string_view text);

}  // namespace tavrin::testing
