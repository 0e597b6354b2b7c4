// The engine's mark on what it puts on the clipboard. Any program can put a format of any name
// beside its content, so the mark proves itself: it is a keyed hash of the content it stands
// beside, under a key of the engine's own (kept in its data folder, so that the writes of an
// earlier run are known too). Only content that carries the hash of itself under that key is the
// engine's; a mark of anything else, or of another key, hides nothing.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pasteboard/clip_content.hpp"

namespace tavrin {

struct MarkKey {
    std::array<unsigned char, 32> bytes{};

    friend bool operator==(const MarkKey&, const MarkKey&) = default;
};

// A mark is this long; what a reader fetches of a mark format is cut to it.
inline constexpr std::size_t mark_text_bytes = 32;

// A new random key.
MarkKey new_mark_key();

// The key as 64 lower-case hexadecimal digits, and back: none for anything else.
std::string mark_key_text(const MarkKey& key);
std::optional<MarkKey> parse_mark_key(std::string_view text);

// The mark of a content under the key: 32 lower-case hexadecimal digits over its text (a text's
// flavours aside) or its picture's bytes.
std::string mark_for(const MarkKey& key, const ClipContent& content);

// Whether `mark` is the mark of `content` under the key.
bool is_own_mark(const MarkKey& key, const ClipContent& content, std::string_view mark);

}  // namespace tavrin
