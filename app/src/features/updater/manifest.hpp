// Reading the release manifest "latest.json" (its types live with the update state, below), the updater's
// errors and the date shown for a release. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "state/shared/release.hpp"

namespace tavrin {

// The maker's update site; its host is also the one the fixed "can’t be read" sentence names.
inline constexpr std::string_view kBuiltInSiteAddress = "https://updates.tavrin.app";
inline constexpr std::string_view kBuiltInSiteHost = "updates.tavrin.app";

std::string_view update_error_kind_name(UpdateErrorKind kind);

// For the self-test's details, in words: `app: "…", version: "…", …, published_at: none, …`
// (each field by its name, texts quoted) and `Malformed error: "…"`.
std::string describe(const Manifest& manifest);
std::string describe(const UpdateError& error);

// The one error of an unreadable manifest, whatever went wrong.
UpdateError manifest_unreadable_error();

Result<Manifest, UpdateError> parse_manifest(std::string_view bytes);

// Member readers: a copy of the string / the non-negative integer, or manifest_unreadable_error().
Result<std::string, UpdateError> release_string_field(const json::Value& object, std::string_view key);
Result<std::uint64_t, UpdateError> release_uint_field(const json::Value& object, std::string_view key);

// Notes kept of a manifest: the page shows 12, and every frame copies the update state, so a
// manifest can't fill it with thousands.
inline constexpr std::size_t kNotesKept = 100;

// The string items that aren't blank, unchanged, up to kNotesKept; other items are skipped.
std::vector<std::string> collect_note_strings(const json::Array& items);

// "10 December 2026" from "2026-12-10T09:00:00Z"; nothing when the date can't be read.
std::optional<std::string> format_release_date(const Manifest& manifest);

// Longest manifest text (in characters) that reaches a log line or the page.
inline constexpr std::size_t kManifestTextShown = 64;

// A manifest text made safe for a log line or the page: invalid UTF-8 becomes U+FFFD, control characters, line
// separators and direction overrides become \u{…} escapes, a backslash is doubled, and a text longer than `max_chars`
// is cut and ends in "…".
std::string manifest_text_for_display(std::string_view text, std::size_t max_chars = kManifestTextShown);

// Release notes as the page shows them: the first 12, each made safe like the other manifest texts and cut
// after 300 characters.
inline constexpr std::size_t kNotesShown = 12;
inline constexpr std::size_t kNoteShownChars = 300;
std::vector<std::string> release_notes_for_display(const std::vector<std::string>& notes);

}  // namespace tavrin
