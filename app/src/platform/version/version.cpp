#include "platform/version/version.hpp"

#include <fmt/format.h>

// Made by the build from the release's version and build number; the test release's build gives higher ones.
#include "platform/version/version_numbers.h"

namespace tavrin {

extern const std::string_view kVersion = TAVRIN_VERSION_TEXT;
extern const std::string_view kBuild = TAVRIN_BUILD_NUMBER;

std::string version_text() { return fmt::format("{} ({})", kVersion, kBuild); }

}  // namespace tavrin
