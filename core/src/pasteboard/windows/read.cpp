// Reading one clipboard state: the clipboard is open only while raw bytes are copied out; the
// DIB conversion and the classification run after it is closed.
#include <algorithm>
#include <memory>
#include <optional>

#include "base/handles_clipboard_win.hpp"
#include "pasteboard/dib_png.hpp"
#include "pasteboard/types.hpp"
#include "pasteboard/windows/clipboard.hpp"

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
    std::optional<std::string> mark;  // the engine's mark, cut to a mark's length
    bool dib_too_large = false;          // the DIB was left on the clipboard for its size
    PictureScratch* pictures = nullptr;  // where a DIB is converted, when given

    std::vector<std::string> types() override { return type_names; }

    std::optional<std::string> read(std::string_view type_name) override {
        if (type_name == pasteboard_type::plain_text) return text;
        if (type_name == pasteboard_type::rtf) return rtf;
        if (type_name == pasteboard_type::html) return html;
        if (type_name == pasteboard_type::engine_item) return mark;
        if (type_name == pasteboard_type::png) {
            if (png) return png;
            if (dib) return dib_to_png(*dib, pictures);
        }
        return std::nullopt;
    }

    std::optional<std::string> tiff_to_png(std::string_view) override { return std::nullopt; }

    bool picture_too_large() override { return !png && dib_too_large; }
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

// The formats in enumeration order; none when the enumeration broke off with an error (under Wine
// another thread that opens the clipboard without a window takes it over from this one).
std::optional<FormatList> enumerate_formats(const KnownFormats& known) {
    FormatList list;
    SetLastError(ERROR_SUCCESS);
    for (UINT id = EnumClipboardFormats(0); id != 0; id = EnumClipboardFormats(id)) {
        list.ids.push_back(id);
        list.names.push_back(known_format_name(known, id));
        SetLastError(ERROR_SUCCESS);
    }
    if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
    return list;
}

// Whether a listed format's data could be had; a read that missed one is tried again later.
struct Fetches {
    bool failed = false;
};

// Runs `take` on the locked bytes of a format's data; none without data or when the lock fails.
template <class Take>
std::optional<std::string> take_clipboard_data(std::uint32_t format, Fetches& fetches, Take take) {
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) {
        fetches.failed = true;
        return std::nullopt;
    }
    GlobalLockView view(static_cast<HGLOBAL>(data));
    if (!view.locked()) {
        fetches.failed = true;
        return std::nullopt;
    }
    return take(view.bytes());
}

bool has_type(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<std::string> copy_nul_terminated(std::uint32_t format, Fetches& fetches) {
    return take_clipboard_data(format, fetches, [](std::string_view bytes) {
        // Beyond the flavour limit the flavour is dropped whole, so more bytes than that are never needed.
        return std::string(bytes_before_nul(bytes).substr(0, max_flavor_bytes + 1));
    });
}

std::optional<std::string> copy_text(Fetches& fetches) {
    return take_clipboard_data(clipboard_format::unicode_text, fetches, [](std::string_view bytes) {
        // Each unit gives at least one UTF-8 byte: a longer text is refused as too large anyway.
        return text_from_utf16le(bytes, max_text_bytes + 1);
    });
}

std::optional<std::string> copy_png(std::uint32_t format, Fetches& fetches) {
    return take_clipboard_data(format, fetches, [](std::string_view bytes) {
        // A picture above the size limit is refused whole; its excess is never needed.
        return std::string(cut_after_png_end(bytes).substr(0, max_picture_bytes + 1));
    });
}

std::optional<std::string> copy_dib(Fetches& fetches, bool& too_large) {
    return take_clipboard_data(clipboard_format::dib, fetches, [&](std::string_view bytes) -> std::optional<std::string> {
        // The header is checked against the block before anything is copied.
        if (!dib_within_limits(bytes)) {
            too_large = dib_too_large(bytes);
            return std::nullopt;
        }
        return std::string(bytes);
    });
}

struct CanInclude {
    bool read = false;
    std::uint32_t value = 0;
};

CanInclude read_can_include(const FormatList& formats) {
    std::optional<std::uint32_t> id = formats.first_named(clipboard_name::can_include);
    if (!id) return {};
    Fetches ignored;  // a marker that can't be read counts as absent
    std::optional<std::string> bytes =
        take_clipboard_data(*id, ignored, [](std::string_view b) { return std::string(b.substr(0, 4)); });
    if (!bytes) return {};
    std::optional<std::uint32_t> value = can_include_value_from(*bytes);
    if (!value) return {};
    return {true, *value};
}

std::vector<std::string> types_of(const FormatList& formats) {
    const CanInclude can_include = read_can_include(formats);
    return neutral_types_for_formats(formats.names, can_include.read, can_include.value);
}

void copy_flavours(ClipboardSnapshot& snapshot, const FormatList& formats, Fetches& fetches) {
    const std::vector<std::string>& types = snapshot.type_names;
    if (has_type(types, pasteboard_type::engine_item)) {
        Fetches ignored;  // a mark that can't be had is no mark
        if (auto id = formats.first_named(clipboard_name::engine_item))
            // The block may be larger than what was put in it; a mark is only ever this long.
            snapshot.mark = take_clipboard_data(*id, ignored, [](std::string_view bytes) {
                return std::string(bytes.substr(0, mark_text_bytes));
            });
    }
    if (has_type(types, pasteboard_type::plain_text)) snapshot.text = copy_text(fetches);
    if (has_type(types, pasteboard_type::rtf)) {
        if (auto id = formats.first_named(clipboard_name::rtf)) snapshot.rtf = copy_nul_terminated(*id, fetches);
    }
    if (has_type(types, pasteboard_type::html)) {
        if (auto id = formats.first_named(clipboard_name::html)) snapshot.html = copy_nul_terminated(*id, fetches);
    }
    if (has_type(types, pasteboard_type::png)) {
        std::optional<std::uint32_t> id = formats.first_named(clipboard_name::png);
        if (!id) id = formats.first_named(clipboard_name::image_png);
        Fetches png_fetch;
        if (id) snapshot.png = copy_png(*id, png_fetch);
        // A PNG that can't be had is made up for by the DIB.
        if (!snapshot.png) snapshot.dib = copy_dib(fetches, snapshot.dib_too_large);
    }
}

// A message-only window of the reading thread, or none when it can't be made.
HWND make_read_window() {
    return CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

// The clipboard opened for reading with the reader's window, or with one made for this read.
// (The clipboard closes before a window of its own goes.)
struct ReadSession {
    explicit ReadSession(HWND owner)
        : own_window(owner != nullptr ? nullptr : make_read_window()),
          clipboard(open_clipboard_with_retry(owner != nullptr ? owner : own_window.get())) {}
    WindowOwner own_window;
    OpenClipboardSession clipboard;
};

}  // namespace

PasteboardCapture windows_read(bool skip_concealed, const ClipboardReading& with) {
    ClipboardSnapshot snapshot;
    snapshot.pictures = with.pictures;
    std::optional<KnownFormats> looked_up;
    const KnownFormats& known = with.formats != nullptr ? *with.formats : looked_up.emplace(known_clipboard_formats());
    std::uint64_t count = 0;
    {
        ReadSession session(with.owner);
        if (!session.clipboard.is_open()) return {PasteboardUnavailable{}, std::nullopt};
        count = windows_change_count();
        const std::optional<FormatList> formats = enumerate_formats(known);
        if (!formats) return {PasteboardUnavailable{}, count};
        snapshot.type_names = types_of(*formats);
        Fetches fetches;
        // Files are never recorded: their data is not needed.
        if (!has_type(snapshot.type_names, pasteboard_type::file_url)) copy_flavours(snapshot, *formats, fetches);
        // What was had is classified only if the change is given up; most failures pass at the next read.
        if (fetches.failed) {
            return {PasteboardUnavailable{std::make_shared<ClipboardSnapshot>(std::move(snapshot))}, count};
        }
    }
    return {read_pasteboard_item(snapshot, skip_concealed, with.own_mark), count};
}

}  // namespace tavrin
