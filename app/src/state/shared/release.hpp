// What a release is, as the update state holds it: the announced release and the one error of a
// check. Reading, checking and showing them is the updater's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct Manifest {
    std::string app;
    std::string version;
    std::uint64_t build = 0;
    std::string minimum_system_version;
    std::vector<std::string> architectures;
    std::string url;
    std::uint64_t size = 0;
    std::string sha256;
    std::string signature;
    std::optional<std::string> published_at;
    std::vector<std::string> notes;
    bool critical = false;

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

enum class UpdateErrorKind : std::uint8_t {
    WrongApp = 0,
    Architecture = 1,
    Malformed = 2,
    System = 3,
    Download = 4,
    Size = 5,
    Checksum = 6,
    Signature = 7,
    Archive = 8,
    Install = 9,
};

// One sentence for the user; nothing else of a failure travels beside it.
struct UpdateError {
    UpdateErrorKind kind = UpdateErrorKind::Malformed;
    std::string message;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

}  // namespace tavrin
