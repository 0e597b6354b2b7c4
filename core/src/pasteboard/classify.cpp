/*
 * Turns what a pasteboard offers into one result: a text with optional rich flavours, a PNG
 * picture, a skip with its reason, or empty. read_pasteboard_item takes the type list once and
 * hands it to classify, which rules on marker types first, then tries text, then a picture. Data
 * is read through the PasteboardReader only as a branch needs it. Content that comes out is
 * finally compared with the engine's own mark, which can still turn it into empty.
 */
#include <algorithm>

#include "base/text.hpp"
#include "pasteboard/pasteboard.hpp"
#include "pasteboard/types.hpp"

namespace tavrin {

namespace {

bool is_listed(const std::vector<std::string>& types, std::string_view name) {
    return std::find(types.begin(), types.end(), name) != types.end();
}

template <std::size_t N>
bool any_listed(const std::vector<std::string>& types, const std::array<std::string_view, N>& names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return is_listed(types, n); });
}

bool has_white_space(std::string_view text) {
    while (!text.empty()) {
        Utf8Step step = decode_utf8_step(text);
        if (is_white_space(step.scalar)) return true;
        text.remove_prefix(step.length);
    }
    return false;
}

// An exact, case-sensitive match on the first bytes, so the caller has to trim leading white space
// first.
bool starts_with_address(std::string_view text) {
    return text.starts_with("http://") || text.starts_with("https://") || text.starts_with("data:") ||
           text.starts_with("file://");
}

// The plain text when it is listed, fetched and valid UTF-8; bad bytes mean no text at all.
std::optional<std::string> text_candidate(PasteboardReader& reader, const std::vector<std::string>& types) {
    if (!is_listed(types, pasteboard_type::plain_text)) return std::nullopt;
    std::optional<std::string> data = reader.read(pasteboard_type::plain_text);
    if (!data || !is_valid_utf8(*data)) return std::nullopt;
    return data;
}

// A blank text, or a lone address copied together with its picture, is not worth recording.
bool keep_text(std::string_view candidate, bool has_picture) {
    std::string_view trimmed = trim_white_space(candidate);
    if (trimmed.empty()) return false;
    // Trimming comes first so that a space after the address doesn't count; one inside does. An
    // address followed by a caption is therefore kept even beside a picture.
    if (has_picture && starts_with_address(trimmed) && !has_white_space(trimmed)) return false;
    return true;
}

// Called only when PNG or TIFF is listed. TIFF is tried when PNG is not listed or its read gives
// nothing, and is converted, so a result is meant to be PNG either way.
std::optional<std::string> fetch_picture(PasteboardReader& reader, const std::vector<std::string>& types) {
    if (is_listed(types, pasteboard_type::png)) {
        if (std::optional<std::string> png = reader.read(pasteboard_type::png)) return png;
    }
    std::optional<std::string> tiff = reader.read(pasteboard_type::tiff);
    if (!tiff) return std::nullopt;
    return reader.tiff_to_png(*tiff);
}

}  // namespace

std::string_view skip_reason_word(SkipReason reason) {
    switch (reason) {
        case SkipReason::Files: return "files";
        case SkipReason::Concealed: return "concealed";
        // Both size limits share one word, so the word alone doesn't tell a text from a picture.
        case SkipReason::TextTooLarge:
        case SkipReason::PictureTooLarge: return "too_large";
    }
    // Reached only by a value that is none of the enumerators above.
    return "too_large";
}

std::string utf8_lossy(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    // Only a first guess at the size: a re-encoded scalar can take more bytes than it came from,
    // and the string grows if needed.
    out.reserve(bytes.size() + 16);
    while (!bytes.empty()) {
        Utf8Step step = decode_utf8_step(bytes);
        append_utf8(out, step.scalar);
        bytes.remove_prefix(step.length);
    }
    return out;
}

// A flavour over the limit is dropped like a missing one, so it costs the item its formatting but
// never its plain text.
std::optional<std::string> read_text_flavor(PasteboardReader& reader, const std::vector<std::string>& types,
                                            std::string_view type_name) {
    if (!is_listed(types, type_name)) return std::nullopt;
    std::optional<std::string> data = reader.read(type_name);
    if (!data || data->size() > max_flavor_bytes) return std::nullopt;
    return data;
}

namespace {

// The marker checks need only the type names, so files and concealed items are turned away before
// any data is read. Files are tested first: an item with both kinds of marker is reported as
// files.
PasteboardRead classify(PasteboardReader& reader, const std::vector<std::string>& types, bool skip_concealed) {
    if (any_listed(types, pasteboard_type::file_markers)) return PasteboardSkipped{SkipReason::Files};
    if (skip_concealed && any_listed(types, pasteboard_type::concealed_markers))
        return PasteboardSkipped{SkipReason::Concealed};

    const bool has_picture = is_listed(types, pasteboard_type::png) || is_listed(types, pasteboard_type::tiff);
    std::optional<std::string> text = text_candidate(reader, types);
    // Text wins over a picture when both are there. A text that is missing, invalid or not worth
    // keeping falls through to the picture instead of ending the read.
    if (text && keep_text(*text, has_picture)) {
        // The untrimmed size counts, as the text is stored untrimmed. Too large a text ends the
        // read here, even with a picture listed.
        if (text->size() > max_text_bytes) return PasteboardSkipped{SkipReason::TextTooLarge};
        ClipText content{std::move(*text), read_text_flavor(reader, types, pasteboard_type::rtf),
                         read_text_flavor(reader, types, pasteboard_type::html)};
        return PasteboardContent{std::move(content)};
    }

    if (!has_picture) return PasteboardEmpty{};
    std::optional<std::string> png = fetch_picture(reader, types);
    if (!png || png->empty()) {
        // Asked only after a fetch that gave no bytes, to tell a picture refused for its size from
        // one that couldn't be had.
        if (reader.picture_too_large()) return PasteboardSkipped{SkipReason::PictureTooLarge};
        return PasteboardEmpty{};
    }
    // The limit applies to the PNG bytes, so a TIFF is measured after its conversion.
    if (png->size() > max_picture_bytes) return PasteboardSkipped{SkipReason::PictureTooLarge};
    return PasteboardContent{ClipImage{std::move(*png)}};
}

}  // namespace

PasteboardRead read_pasteboard_item(PasteboardReader& reader, bool skip_concealed, const MarkKey* own_mark) {
    const std::vector<std::string> types = reader.types();
    if (types.empty()) return PasteboardEmpty{};
    PasteboardRead read = classify(reader, types, skip_concealed);
    // What the engine itself put there is an item already: nothing to record, nothing to report. A
    // mark that isn't of this content under the engine's key is another program's, and hides nothing.
    const auto* content = std::get_if<PasteboardContent>(&read);
    // Skips and empty reads pass through unchanged, and a null own_mark turns the comparison off.
    if (content == nullptr || own_mark == nullptr || !is_listed(types, pasteboard_type::engine_item)) return read;
    const std::optional<std::string> mark = reader.read(pasteboard_type::engine_item);
    // The mark is checked against the content just read, so this has to follow classify. A mark
    // that can't be read leaves the result as it was.
    if (mark && is_own_mark(*own_mark, content->content, *mark)) return PasteboardEmpty{};
    return read;
}

}  // namespace tavrin
