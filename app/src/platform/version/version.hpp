// The program's version and build number, fixed at build time.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// Defined in version.cpp only, so that the test release (a second link of the program with a higher version
// and build) can swap that one object.
extern const std::string_view kVersion;  // "1.0.2"
extern const std::string_view kBuild;    // "202612100745"

// "1.0.2 (202612100745)": what --version prints, the "started" line and the Settings page show.
std::string version_text();

}  // namespace tavrin
