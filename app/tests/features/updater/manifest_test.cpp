// Reading "latest.json", the release date, the diagnostic forms and texts made safe for display.
#include "features/updater/manifest.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace tavrin {
namespace {

// Feeds JSON texts to parse_manifest and checks the display helpers that turn a Manifest into text
// for the page or the log. The parser tests start from one complete document, change it through
// text_of and expect either the parsed fields or one fixed Malformed error with this message.
// Required members are strict about presence and type, while optional ones fall back to defaults.
// The remaining tests build a Manifest or plain strings directly, so they don't depend on parsing.
const char* const kUnreadable = "The release information on updates.tavrin.app can’t be read.";

// A complete document that parses, so a test which changes one member knows that member caused the
// result. The digits of build and of size each occur once in the written text, which the tests
// that replace them by searching rely on.
json::Value valid_document() {
    json::Value doc = json::Value::object();
    doc.set("app", "ClipboardManager");
    doc.set("displayName", "Tavrin Clipboard Manager");
    doc.set("version", "1.0.3");
    doc.set("build", 202612200900ull);
    doc.set("minimumSystemVersion", "10.0.19041");
    json::Value arch = json::Value::array();
    arch.push("x64");
    doc.set("architectures", arch);
    doc.set("url", "/apps/tavrin-clipboard-manager-windows/1.0.3/tavrin-clipboard-manager-windows-1.0.3.zip");
    doc.set("size", 1234);
    doc.set("sha256", std::string(64, 'a'));
    doc.set("signature", std::string(86, 'A') + "==");
    doc.set("publishedAt", "2026-12-20T09:00:00Z");
    json::Value notes = json::Value::array();
    notes.push("Faster start.");
    doc.set("notes", notes);
    doc.set("critical", true);
    return doc;
}

// Makes a member absent, which is a different case from setting it to null. The key is compared
// exactly, including its case.
void remove_key(json::Value& doc, std::string_view key) {
    std::erase_if(doc.as_object(), [&](const json::Member& m) { return m.key == key; });
}

// Applies the change to a fresh document on each call, so one case can't affect the next. An empty
// change gives the unchanged valid text.
std::string text_of(const std::function<void(json::Value&)>& change) {
    json::Value doc = valid_document();
    change(doc);
    return json::write_compact(doc);
}

TEST(ParseManifest, ReadsEveryField) {
    auto m = parse_manifest(json::write_compact(valid_document()));
    // Stops the test here on failure, because the lines below read through the result.
    ASSERT_TRUE(m.ok()) << m.error().message;
    EXPECT_EQ(m->app, "ClipboardManager");
    EXPECT_EQ(m->version, "1.0.3");
    EXPECT_EQ(m->build, 202612200900ull);
    EXPECT_EQ(m->minimum_system_version, "10.0.19041");
    EXPECT_EQ(m->architectures, std::vector<std::string>{"x64"});
    EXPECT_EQ(m->size, 1234u);
    EXPECT_EQ(m->sha256, std::string(64, 'a'));
    EXPECT_EQ(m->published_at, std::optional<std::string>("2026-12-20T09:00:00Z"));
    EXPECT_EQ(m->notes, std::vector<std::string>{"Faster start."});
    // The document sets this to true because false is also the default for a missing member and
    // would prove nothing.
    EXPECT_TRUE(m->critical);
}

// One way to spoil the valid document; what names it in a failure message.
struct RefusedCase {
    const char* what;
    std::function<void(json::Value&)> change;
};

TEST(ParseManifest, RefusesMissingOrMistypedRequiredMembers) {
    // The type counts, not just the value: 2.0 is a whole number but is still refused as a build
    // because it is held as a fraction. A null signature is refused like a missing one.
    const RefusedCase cases[] = {
        {"build as a string", [](json::Value& d) { d.set("build", "202612200900"); }},
        {"build negative", [](json::Value& d) { d.set("build", -1); }},
        {"build fraction", [](json::Value& d) { d.set("build", 2.0); }},
        {"size fraction", [](json::Value& d) { d.set("size", 1.5); }},
        {"no signature", [](json::Value& d) { remove_key(d, "signature"); }},
        {"null signature", [](json::Value& d) { d.set("signature", nullptr); }},
        {"no app", [](json::Value& d) { remove_key(d, "app"); }},
        {"no version", [](json::Value& d) { remove_key(d, "version"); }},
        {"version a number", [](json::Value& d) { d.set("version", 1); }},
        {"no minimum Windows", [](json::Value& d) { remove_key(d, "minimumSystemVersion"); }},
        {"no url", [](json::Value& d) { remove_key(d, "url"); }},
        {"no size", [](json::Value& d) { remove_key(d, "size"); }},
        {"no sha256", [](json::Value& d) { remove_key(d, "sha256"); }},
        {"no architectures", [](json::Value& d) { remove_key(d, "architectures"); }},
        {"architectures a string", [](json::Value& d) { d.set("architectures", "x64"); }},
        {"architectures with a number",
         [](json::Value& d) {
             // One valid name beside the number shows that a single wrong element refuses the
             // whole document; it is not skipped.
             json::Value a = json::Value::array();
             a.push("x64");
             a.push(1);
             d.set("architectures", a);
         }},
        {"key in other case",
         [](json::Value& d) {
             // The correct key has to go first. With "app" still there the document would be
             // complete, and the test would say nothing about the case of keys.
             remove_key(d, "app");
             d.set("App", "ClipboardManager");
         }},
    };
    for (const RefusedCase& c : cases) {
        auto m = parse_manifest(text_of(c.change));
        ASSERT_FALSE(m.ok()) << c.what;
        // Kind and message are the same for every case, so the error doesn't tell which member was
        // wrong.
        EXPECT_EQ(m.error(), (UpdateError{UpdateErrorKind::Malformed, kUnreadable})) << c.what;
    }
}

TEST(ParseManifest, RefusesDocumentsThatAreNotOneObject) {
    // Covers empty input, other top-level types, an unclosed object and a second value after the
    // first.
    const char* const cases[] = {
        "", "[]", "\"ClipboardManager\"", "null", "{", "{} {}", "{\"build\": 1e3}",
    };
    for (const char* text : cases) {
        auto m = parse_manifest(text);
        ASSERT_FALSE(m.ok()) << text;
        EXPECT_EQ(m.error().message, kUnreadable) << text;
    }
    std::string big = text_of([](json::Value&) {});
    // This is 2^64, one more than an unsigned 64-bit integer holds. It is put in as text because
    // no integer literal of that size could go through json::Value; 12 is the length of the digits
    // replaced.
    big.replace(big.find("202612200900"), 12, "18446744073709551616");
    EXPECT_FALSE(parse_manifest(big).ok());
    std::string exponent = text_of([](json::Value&) {});
    // 1e3 equals 1000, yet an exponent is refused for an integer member. Everything else in the
    // document is valid, so the notation alone causes the refusal.
    exponent.replace(exponent.find("1234"), 4, "1e3");
    EXPECT_FALSE(parse_manifest(exponent).ok());
}

// A successful parse promises types only: an empty app, a size of 0 and an empty architecture list
// all pass, so callers can't take ok() to mean that the values make sense.
TEST(ParseManifest, JudgesNothingButTypes) {
    auto m = parse_manifest(text_of([](json::Value& d) {
        d.set("build", 0);
        d.set("size", 0);
        d.set("app", "");
        d.set("architectures", json::Value::array());
        // The largest unsigned 64-bit value must come through exactly; a detour through double
        // would round it.
        d.set("build", 18446744073709551615ull);
    }));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->build, 18446744073709551615ull);
    EXPECT_EQ(m->size, 0u);
    EXPECT_TRUE(m->architectures.empty());
    EXPECT_EQ(m->app, "");
}

TEST(ParseManifest, OptionalMembersDefault) {
    auto m = parse_manifest(text_of([](json::Value& d) {
        remove_key(d, "publishedAt");
        remove_key(d, "notes");
        remove_key(d, "critical");
    }));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->published_at, std::nullopt);
    EXPECT_TRUE(m->notes.empty());
    EXPECT_FALSE(m->critical);

    // An optional member of the wrong type is treated like a missing one and doesn't refuse the
    // document. The string "true" is not read as true, and a single string doesn't become a list
    // of one note.
    auto odd = parse_manifest(text_of([](json::Value& d) {
        d.set("publishedAt", 20261220);
        d.set("notes", "Just one line");
        d.set("critical", "true");
    }));
    ASSERT_TRUE(odd.ok());
    EXPECT_EQ(odd->published_at, std::nullopt);
    EXPECT_TRUE(odd->notes.empty());
    EXPECT_FALSE(odd->critical);
}

TEST(ParseManifest, LastOfARepeatedKeyCountsAndWhiteSpaceAroundIsAllowed) {
    std::string text = text_of([](json::Value&) {});
    // Takes off the closing brace so that a second "version" can be appended after the first.
    // Writing it as text guarantees that the key really occurs twice.
    text.pop_back();
    text += ",\"version\":\"1.0.4\"}";
    auto m = parse_manifest(" \r\n" + text + "\n\t ");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->version, "1.0.4");
}

// Items that aren't strings are skipped without an error, and blank ones are dropped. Blankness is
// only a test: the trailing space of "Second " stays.
TEST(CollectNoteStrings, KeepsNonBlankStringsUnchanged) {
    json::Array items;
    items.emplace_back("First");
    items.emplace_back("  ");
    items.emplace_back("");
    items.emplace_back(5);
    items.emplace_back("Second ");
    items.emplace_back("\xE3\x80\x80\t");  // ideographic space and a tab: blank
    items.emplace_back(json::Value::object());
    items.emplace_back(nullptr);
    EXPECT_EQ(collect_note_strings(items), (std::vector<std::string>{"First", "Second "}));
}

TEST(CollectNoteStrings, KeepsAtMostAHundred) {
    json::Array items;
    for (int i = 0; i < 5000; ++i) items.emplace_back("note " + std::to_string(i));
    const auto notes = collect_note_strings(items);
    ASSERT_EQ(notes.size(), kNotesKept);
    // Counting starts at 0, so "note 99" is the hundredth: the first hundred are kept, not the
    // last.
    EXPECT_EQ(notes.back(), "note 99");
}

// Release notes reach the page escaped like every other manifest text, cut, and at most 12.
TEST(ReleaseNotesForDisplay, EscapedCutAndCounted) {
    // Some literals are split because a hex escape takes in every hex digit that follows: without
    // the break, the "e" of "exe" and the "b" of "byte" would become part of the escape.
    std::vector<std::string> notes = {"Faster start.", "line\nbreak", "\xE2\x80\xAE" "exe.txt", "bad\xFF" "byte",
                                      std::string(5000, 'w')};
    // Brings the list to 25 notes. The five above fill places 0 to 4, so n0 lands at 5 and the
    // last one shown, at 11, is n6.
    for (int i = 0; i < 20; ++i) notes.push_back("n" + std::to_string(i));
    const std::vector<std::string> shown = release_notes_for_display(notes);
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[0], "Faster start.");
    EXPECT_EQ(shown[1], "line\\u{A}break");
    // U+202E reverses the direction of the text after it; written out as an escape it can no
    // longer do that on the page.
    EXPECT_EQ(shown[2], "\\u{202E}exe.txt");
    // The invalid byte becomes U+FFFD, whose UTF-8 form is EF BF BD, so the result is valid UTF-8.
    EXPECT_EQ(shown[3], "bad\xEF\xBF\xBD" "byte");
    EXPECT_EQ(shown[4], std::string(kNoteShownChars, 'w') + "…");
    EXPECT_EQ(shown[11], "n6");
    EXPECT_TRUE(release_notes_for_display({}).empty());
}

// No value in published means a manifest without a date; no value in shown means that no date is
// displayed.
struct DateCase {
    std::optional<std::string> published;
    std::optional<std::string> shown;
};

TEST(FormatReleaseDate, DayMonthNameYear) {
    // The reading is lenient but bounded. Months run from 1 to 12 and days from 1 to 31 without a
    // look at the calendar, so 31 February passes and day 32 doesn't. Signs, extra zeros in the
    // month and text after the day are accepted, while one-character parts as in "2026-1-5" are
    // refused.
    const DateCase cases[] = {
        {"2026-12-10T09:00:00Z", "10 December 2026"},
        {"2026-03-05", "5 March 2026"},
        {"2026-01-05", "5 January 2026"},
        {"2026-02-31", "31 February 2026"},
        {"2026-+2-+7", "7 February 2026"},
        {"2026-007-01x", "1 July 2026"},
        {std::nullopt, std::nullopt},
        {"2026-1-5", std::nullopt},
        {"26-01-05", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-01", std::nullopt},
        {"2026-02-00", std::nullopt},
        {"2026-02-32", std::nullopt},
        {"2026-02", std::nullopt},
        {"2026-02-", std::nullopt},
        {"20x6-02-01", std::nullopt},
        {"2026--01", std::nullopt},
        {"2026-02-\xC3\xA9", std::nullopt},
        {"", std::nullopt},
    };
    for (const DateCase& c : cases) {
        Manifest m;
        m.published_at = c.published;
        EXPECT_EQ(format_release_date(m), c.shown) << c.published.value_or("(none)");
    }
}

TEST(Describe, WritesFieldsInDeclaredOrder) {
    Manifest m;
    m.app = "Clip\"board";
    m.version = "1.0.3";
    m.build = 7;
    m.minimum_system_version = "10";
    m.architectures = {"x64", "arm64"};
    m.url = "/x.zip";
    m.size = 1;
    m.sha256 = "ab";
    m.signature = "s";
    m.notes = {"a\nb"};
    // The whole text is compared, so order, separators and escaping are all fixed. Strings are
    // quoted with quotes and line breaks escaped, build and size stand bare, and a missing date
    // reads none.
    EXPECT_EQ(describe(m),
              "app: \"Clip\\\"board\", version: \"1.0.3\", build: 7, minimum_system_version: \"10\", "
              "architectures: [\"x64\", \"arm64\"], url: \"/x.zip\", size: 1, sha256: \"ab\", signature: \"s\", "
              "published_at: none, notes: [\"a\\nb\"], critical: no");
    // The same manifest again for the two forms not yet seen: a date that is present, quoted, and
    // critical as yes.
    m.published_at = "2026";
    m.critical = true;
    EXPECT_NE(describe(m).find("published_at: \"2026\""), std::string::npos);
    EXPECT_TRUE(describe(m).ends_with("critical: yes"));
    EXPECT_EQ(describe(UpdateError{UpdateErrorKind::Checksum, "No."}), "Checksum error: \"No.\"");
}

struct DisplayCase {
    std::string text;
    // Counts characters, not bytes: "äöüß" cut at 2 keeps "äö", which is four bytes.
    std::size_t max;
    std::string shown;
};

TEST(ManifestTextForDisplay, EscapesAndCuts) {
    const DisplayCase cases[] = {
        {"1.0.3", 64, "1.0.3"},
        {"line\nbreak\r", 64, "line\\u{A}break\\u{D}"},
        {"tab\there", 64, "tab\\u{9}here"},
        {"a\\b", 64, "a\\\\b"},
        {"\x7F\xC2\x85", 64, "\\u{7F}\\u{85}"},
        {"x\xE2\x80\xA8y", 64, "x\\u{2028}y"},
        {"\xE2\x80\xAEtxt.exe", 64, "\\u{202E}txt.exe"},
        {"bad\xFFutf8", 64, "bad\xEF\xBF\xBDutf8"},
        {"Zwischenablage äöü", 64, "Zwischenablage äöü"},
        {"abcdef", 3, "abc…"},
        {"abc", 3, "abc"},
        {"äöüß", 2, "äö…"},
        {"", 3, ""},
    };
    for (const DisplayCase& c : cases) {
        EXPECT_EQ(manifest_text_for_display(c.text, c.max), c.shown) << c.text;
    }
    // Without a second argument the limit is kManifestTextShown.
    EXPECT_EQ(manifest_text_for_display(std::string(1000, 'v')), std::string(kManifestTextShown, 'v') + "…");
}

}  // namespace
}  // namespace tavrin
