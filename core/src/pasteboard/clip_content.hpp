// One clipboard content: what a read records and what a paste writes back.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tavrin {

// A text (UTF-8) with its optional rich flavours, kept as the bytes they came as.
struct ClipText {
    std::string text;
    std::optional<std::string> rtf;
    std::optional<std::string> html;

    friend bool operator==(const ClipText&, const ClipText&) = default;
};

// The bytes of a PNG file, never empty when they come from a read.
struct ClipImage {
    std::string png;

    friend bool operator==(const ClipImage&, const ClipImage&) = default;
};

using ClipContent = std::variant<ClipText, ClipImage>;

}  // namespace tavrin
