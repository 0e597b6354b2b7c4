// Reading one clipboard state: the clipboard is open only while raw bytes are copied out; the
// DIB conversion and the classification run after it is closed.
#include <algorithm>
#include <optional>

#include "pasteboard/dib_png.hpp"
#include "pasteboard/types.hpp"
#include "pasteboard/windows/clipboard.hpp"
#include "pasteboard/windows/handles.hpp"

namespace tavrin {

namespace {

// What one read copied while the clipboard was open; lives for that read only.
class ClipboardSnapshot final : public PasteboardReader {
public:
    std::vector<std::string> type_names;
    std::optional<std::string> text;
    std::optional<std::string> rtf;
    std::optional<std::string> html;
    std::optional<std::string> png;
    std::optional<std::string> dib;  // only when no PNG bytes were obtained

    std::vector<std::string> types() override { return type_names; }

    std::optional<std::string> read(std::string_view type_name) override {
        if (type_name == pasteboard_type::plain_text) return text;
        if (type_name == pasteboard_type::rtf) return rtf;
        if (type_name == pasteboard_type::html) return html;
        if (type_name == pasteboard_type::png) {
            if (png) return png;
            if (dib) return dib_to_png(*dib);
        }
        return std::nullopt;
    }

    std::optional<std::string> tiff_to_png(std::string_view) override { return std::nullopt; }
};

struct FormatList {
    std::vector<std::uint32_t> ids;
    std::vector<std::string> names;

    // The first format (in enumeration order) with exactly that name.
    std::optional<std::uint32_t> first_named(std::string_view name) const {
        auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) return std::nullopt;
        return ids[static_cast<std::size_t>(it - names.begin())];
    }
};

FormatList enumerate_formats() {
    FormatList list;
    for (UINT id = EnumClipboardFormats(0); id != 0; id = EnumClipboardFormats(id)) {
        list.ids.push_back(id);
        list.names.push_back(clipboard_format_name(id));
    }
    return list;
}

// Runs `take` on the locked bytes of a format's data; none without data or when the lock fails.
template <class Take>
std::optional<std::string> take_clipboard_data(std::uint32_t format, Take take) {
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) return std::nullopt;
    GlobalLockView view(static_cast<HGLOBAL>(data));
    if (!view.locked()) return std::nullopt;
    return take(view.bytes());
}

bool has_type(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<std::string> copy_nul_terminated(std::uint32_t format) {
    return take_clipboard_data(format, [](std::string_view bytes) {
        // Beyond the flavour limit the flavour is dropped whole, so more bytes than that are never needed.
        return std::string(bytes_before_nul(bytes).substr(0, max_flavor_bytes + 1));
    });
}

std::optional<std::string> copy_text() {
    return take_clipboard_data(clipboard_format::unicode_text, [](std::string_view bytes) {
        // Each unit gives at least one UTF-8 byte: a longer text is refused as too large anyway.
        return text_from_utf16le(bytes, max_text_bytes + 1);
    });
}

std::optional<std::string> copy_png(std::uint32_t format) {
    return take_clipboard_data(format, [](std::string_view bytes) {
        // A picture above the size limit is refused whole; its excess is never needed.
        return std::string(cut_after_png_end(bytes).substr(0, max_picture_bytes + 1));
    });
}

std::optional<std::string> copy_dib() {
    HANDLE data = GetClipboardData(clipboard_format::dib);
    if (data == nullptr) return std::nullopt;
    GlobalLockView view(static_cast<HGLOBAL>(data));
    // The header is checked against the block before anything is copied.
    if (!view.locked() || !dib_within_limits(view.bytes())) return std::nullopt;
    return std::string(view.bytes());
}

struct CanInclude {
    bool read = false;
    std::uint32_t value = 0;
};

CanInclude read_can_include(const FormatList& formats) {
    std::optional<std::uint32_t> id = formats.first_named(clipboard_name::can_include);
    if (!id) return {};
    std::optional<std::string> bytes =
        take_clipboard_data(*id, [](std::string_view b) { return std::string(b.substr(0, 4)); });
    if (!bytes) return {};
    std::optional<std::uint32_t> value = can_include_value_from(*bytes);
    if (!value) return {};
    return {true, *value};
}

std::vector<std::string> types_of(const FormatList& formats) {
    const CanInclude can_include = read_can_include(formats);
    return neutral_types_for_formats(formats.names, can_include.read, can_include.value);
}

void copy_flavours(ClipboardSnapshot& snapshot, const FormatList& formats) {
    const std::vector<std::string>& types = snapshot.type_names;
    if (has_type(types, pasteboard_type::plain_text)) snapshot.text = copy_text();
    if (has_type(types, pasteboard_type::rtf)) {
        if (auto id = formats.first_named(clipboard_name::rtf)) snapshot.rtf = copy_nul_terminated(*id);
    }
    if (has_type(types, pasteboard_type::html)) {
        if (auto id = formats.first_named(clipboard_name::html)) snapshot.html = copy_nul_terminated(*id);
    }
    if (has_type(types, pasteboard_type::png)) {
        std::optional<std::uint32_t> id = formats.first_named(clipboard_name::png);
        if (!id) id = formats.first_named(clipboard_name::image_png);
        if (id) snapshot.png = copy_png(*id);
        if (!snapshot.png) snapshot.dib = copy_dib();
    }
}

}  // namespace

PasteboardRead windows_read(bool skip_concealed) {
    ClipboardSnapshot snapshot;
    {
        OpenClipboardSession clipboard(open_clipboard_with_retry(nullptr));
        if (!clipboard.is_open()) return PasteboardEmpty{};
        const FormatList formats = enumerate_formats();
        snapshot.type_names = types_of(formats);
        if (!has_type(snapshot.type_names, pasteboard_type::file_url)) copy_flavours(snapshot, formats);
    }
    return read_pasteboard_item(snapshot, skip_concealed);
}

std::optional<std::vector<std::string>> windows_clipboard_types() {
    OpenClipboardSession clipboard(open_clipboard_with_retry(nullptr));
    if (!clipboard.is_open()) return std::nullopt;
    return types_of(enumerate_formats());
}

}  // namespace tavrin
