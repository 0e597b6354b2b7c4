#include "platform/version/version.hpp"

#include <fmt/format.h>

// The version resource (res/app.rc.in) carries the same texts; the test release build passes higher ones.
#ifndef TAVRIN_VERSION_TEXT
#define TAVRIN_VERSION_TEXT "1.0.2"
#define TAVRIN_BUILD_NUMBER "202612100745"
#endif

namespace tavrin {

extern const std::string_view kVersion = TAVRIN_VERSION_TEXT;
extern const std::string_view kBuild = TAVRIN_BUILD_NUMBER;

std::string version_text() { return fmt::format("{} ({})", kVersion, kBuild); }

}  // namespace tavrin
