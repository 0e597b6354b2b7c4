/*
 * Turns the bytes of a release manifest into a Manifest and makes the texts that are logged or
 * shown about it. parse_manifest requires most members and tolerates a few bad ones; each refusal
 * carries the same Malformed error, so a caller can't tell which member was wrong. Parsed texts
 * are stored as they came: escaping, shortening and date reading happen later, in
 * manifest_text_for_display, release_notes_for_display and format_release_date. Nothing here keeps
 * state between calls.
 */
#include "features/updater/manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/text.hpp"

namespace tavrin {
namespace {

void append_quoted(std::string& out, std::string_view text) { json::append_string(out, text); }

// `first` belongs to the caller and must start true: the first call clears it, and later calls put
// ", " in front of the name. The value is appended by the caller afterwards.
void append_field(std::string& out, bool& first, std::string_view name) {
    if (!first) out += ", ";
    first = false;
    out += name;
    out += ": ";
}

void append_list(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        append_quoted(out, items[i]);
    }
    out += ']';
}

// Covers C0 controls, DEL with the C1 controls, the line and paragraph separators, and the
// direction marks, embeddings, overrides and isolates. Left raw, these could break a log line or
// reorder the text around them. U+200D, the joiner used in emoji sequences, lies just below the
// 200E range and stays.
bool must_escape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x200E && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Indexed by month minus one, so the order matters and callers must check for 1 to 12 first.
constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};

}  // namespace

std::string_view update_error_kind_name(UpdateErrorKind kind) {
    switch (kind) {
        case UpdateErrorKind::WrongApp: return "WrongApp";
        case UpdateErrorKind::Architecture: return "Architecture";
        case UpdateErrorKind::Malformed: return "Malformed";
        case UpdateErrorKind::System: return "System";
        case UpdateErrorKind::Download: return "Download";
        case UpdateErrorKind::Size: return "Size";
        case UpdateErrorKind::Checksum: return "Checksum";
        case UpdateErrorKind::Signature: return "Signature";
        case UpdateErrorKind::Archive: return "Archive";
        case UpdateErrorKind::Install: return "Install";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new kind lacks a name.
    return "Unknown";
}

std::string describe(const Manifest& m) {
    std::string out;
    bool first = true;
    append_field(out, first, "app");
    append_quoted(out, m.app);
    append_field(out, first, "version");
    append_quoted(out, m.version);
    append_field(out, first, "build");
    out += std::to_string(m.build);
    append_field(out, first, "minimum_system_version");
    append_quoted(out, m.minimum_system_version);
    append_field(out, first, "architectures");
    append_list(out, m.architectures);
    append_field(out, first, "url");
    append_quoted(out, m.url);
    append_field(out, first, "size");
    out += std::to_string(m.size);
    append_field(out, first, "sha256");
    append_quoted(out, m.sha256);
    append_field(out, first, "signature");
    append_quoted(out, m.signature);
    append_field(out, first, "published_at");
    // A missing date is the bare word none, while a date text is quoted, so a manifest that
    // literally says "none" still looks different.
    if (m.published_at) {
        append_quoted(out, *m.published_at);
    } else {
        out += "none";
    }
    append_field(out, first, "notes");
    append_list(out, m.notes);
    append_field(out, first, "critical");
    out += m.critical ? "yes" : "no";
    return out;
}

std::string describe(const UpdateError& error) {
    std::string out(update_error_kind_name(error.kind));
    out += " error: ";
    append_quoted(out, error.message);
    return out;
}

UpdateError manifest_unreadable_error() {
    return UpdateError{UpdateErrorKind::Malformed,
                       fmt::format("The release information on {} can’t be read.", kBuiltInSiteHost)};
}

// A missing member and one of the wrong type are refused alike. The result is a copy, so it may
// outlive the JSON document.
Result<std::string, UpdateError> release_string_field(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    if (v == nullptr || !v->is_string()) return err(manifest_unreadable_error());
    return v->as_string();
}

Result<std::uint64_t, UpdateError> release_uint_field(const json::Value& object, std::string_view key) {
    const json::Value* v = object.find(key);
    // The reader classes 2.0, 1e3, -1 and integers beyond 64 bits as other than u64.
    if (v == nullptr || !v->is_number() || !v->is_u64()) return err(manifest_unreadable_error());
    return v->as_u64();
}

std::vector<std::string> collect_note_strings(const json::Array& items) {
    std::vector<std::string> notes;
    for (const json::Value& item : items) {
        // The limit counts notes kept, not items read: blank texts and other types use up no
        // place. From ["", 5, "Faster start"] only the last is kept.
        if (notes.size() == kNotesKept) break;
        if (item.is_string() && !is_blank(item.as_string())) notes.push_back(item.as_string());
    }
    return notes;
}

std::vector<std::string> release_notes_for_display(const std::vector<std::string>& notes) {
    std::vector<std::string> shown;
    const std::size_t n = std::min(notes.size(), kNotesShown);
    shown.reserve(n);
    for (std::size_t i = 0; i < n; ++i) shown.push_back(manifest_text_for_display(notes[i], kNoteShownChars));
    return shown;
}

Result<Manifest, UpdateError> parse_manifest(std::string_view bytes) {
    Result<json::Value, json::Error> parsed = json::parse(bytes);
    if (!parsed.ok() || !parsed->is_object()) return err(manifest_unreadable_error());
    json::Value doc = std::move(parsed).value();
    // Must come before the first find, so that each lookup below sees a document whose repeated
    // keys are already settled.
    json::keep_last_duplicates(doc);

    Manifest m;
    const json::Value* arch = doc.find("architectures");
    // Unlike notes, this list is mandatory and one item that isn't a string refuses the whole
    // manifest. An empty array passes here, leaving the architectures empty.
    if (arch == nullptr || !arch->is_array()) return err(manifest_unreadable_error());
    for (const json::Value& item : arch->as_array()) {
        if (!item.is_string()) return err(manifest_unreadable_error());
        m.architectures.push_back(item.as_string());
    }
    // Notes are optional: when they are missing or aren't an array, the manifest is still accepted
    // with no notes.
    if (const json::Value* notes = doc.find("notes"); notes != nullptr && notes->is_array()) {
        m.notes = collect_note_strings(notes->as_array());
    }

    // Required members in reading order: a text or an unsigned number each.
    struct Required {
        std::string_view key;
        std::string* text;
        std::uint64_t* number;
    };
    // Each row sets exactly one of the two pointers, and the loop picks its reader by whether
    // `text` is null. The pointers lead into `m`, so a new required member needs only a row here.
    const Required required[] = {
        {"app", &m.app, nullptr},       {"version", &m.version, nullptr},
        {"build", nullptr, &m.build},   {"minimumSystemVersion", &m.minimum_system_version, nullptr},
        {"url", &m.url, nullptr},       {"size", nullptr, &m.size},
        {"sha256", &m.sha256, nullptr}, {"signature", &m.signature, nullptr},
    };
    for (const Required& r : required) {
        if (r.text != nullptr) {
            auto v = release_string_field(doc, r.key);
            if (!v.ok()) return err(std::move(v).error());
            *r.text = std::move(v).value();
        } else {
            auto v = release_uint_field(doc, r.key);
            if (!v.ok()) return err(std::move(v).error());
            *r.number = *v;
        }
    }
    // A date of another type counts as absent. A string is stored without checking its form, which
    // is left to format_release_date.
    if (const json::Value* date = doc.find("publishedAt"); date != nullptr && date->is_string()) {
        m.published_at = date->as_string();
    }
    // Anything but a JSON boolean leaves the Manifest's default for `critical` in place.
    if (const json::Value* critical = doc.find("critical"); critical != nullptr && critical->is_bool()) {
        m.critical = critical->as_bool();
    }
    return m;
}

std::optional<std::string> format_release_date(const Manifest& manifest) {
    if (!manifest.published_at) return std::nullopt;
    std::string_view text = *manifest.published_at;
    std::size_t first = text.find('-');
    // Demands exactly four bytes before the first hyphen; a text without a hyphen gives npos and
    // fails here as well. For "2026-12-10T09:00:00Z" `first` is 4 and `second` becomes 7.
    if (first != 4) return std::nullopt;
    std::string_view year = text.substr(0, 4);
    for (char c : year) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::optional<std::uint32_t> month = parse_decimal_u32(text.substr(first + 1, second - first - 1));
    if (!month || *month < 1 || *month > 12) return std::nullopt;
    // The day needs two bytes after the second hyphen, so with `second` at 7 the text must have at
    // least 10. What follows the day, such as a time, is ignored.
    if (text.size() < second + 3) return std::nullopt;
    // Two bytes that cut a multi-byte character aren't digits, so they fail here too.
    std::optional<std::uint32_t> day = parse_decimal_u32(text.substr(second + 1, 2));
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    // Printing the number drops a leading zero, so day "05" shows as 5. The year is copied as
    // text.
    std::string out = std::to_string(*day);
    out += ' ';
    out += kMonthNames[*month - 1];
    out += ' ';
    out += year;
    return out;
}

std::string manifest_text_for_display(std::string_view text, std::size_t max_chars) {
    std::string out;
    std::size_t shown = 0;
    while (!text.empty()) {
        // Tested only while text remains, so a text of exactly max_chars gets no ellipsis: with a
        // limit of 3, "abc" stays and "abcd" becomes "abc…".
        if (shown == max_chars) {
            out += "…";
            break;
        }
        Utf8Step step = decode_utf8_step(text);
        text.remove_prefix(step.length);
        // Counts characters read, not written: an escape of eight output characters still counts
        // as one, so the result can be longer than max_chars.
        ++shown;
        if (step.scalar == U'\\') {
            out += "\\\\";
        } else if (must_escape(step.scalar)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(step.scalar));
            out += buf;
        } else {
            append_utf8(out, step.scalar);
        }
    }
    return out;
}

}  // namespace tavrin
