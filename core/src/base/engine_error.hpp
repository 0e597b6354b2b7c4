// The one error type of the clipboard engine: a short code and a sentence for the user.
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

struct EngineError {
    std::string code;     // one of the codes below
    std::string message;  // a complete sentence, shown to the user as it is

    friend bool operator==(const EngineError&, const EngineError&) = default;
};

namespace error_code {
inline constexpr std::string_view bad_request = "bad_request";
inline constexpr std::string_view not_found = "not_found";
inline constexpr std::string_view io = "io";
inline constexpr std::string_view pasteboard = "pasteboard";
inline constexpr std::string_view image = "image";
// The request could not be finished for a reason of the engine's own (memory ran out).
inline constexpr std::string_view internal = "internal";
}  // namespace error_code

inline EngineError engine_error(std::string_view code, std::string message) {
    return EngineError{std::string(code), std::move(message)};
}

// Shared by the history rules and the request methods: the id is not (or no longer) in the list.
inline EngineError error_item_not_found() {
    return engine_error(error_code::not_found, "That item is no longer in the history");
}

}  // namespace tavrin
