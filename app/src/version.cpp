/*
 * Formats the version with the build in parentheses after it.
 */
#include "version.hpp"

#include <fmt/format.h>

namespace tavrin {

std::string version_text() { return fmt::format("{} ({})", kVersion, kBuild); }

}  // namespace tavrin
