// Reading engine replies and building request parameters, without an engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "state/engine_client/engine_client.hpp"
#include "support/json_text.hpp"

namespace tavrin {
namespace {

using json::Value;

using testing::parsed;

// Feeds literal JSON and paths to the functions around an engine call: reading replies, building
// parameters and the configuration text, and reading settings. Results are compared as compact
// JSON, whose members come out sorted by name, or as exact error texts. Replies and settings use
// parameterised tables with one named test per row, and the other tests call the functions
// directly. No engine gets to run: start_engine is given a folder it must refuse, and requests go
// to an empty client.
struct ReplyCase {
    // Becomes the end of the test's name, so it must be unique within the table and made of
    // letters, digits and underscores only.
    const char* name;
    const char* reply;
    bool ok;
    const char* expected;  // the "ok" value as compact JSON, or the error text
};

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, Reads) {
    const ReplyCase& c = GetParam();
    auto r = read_reply(c.reply);
    // Asserted so that the value is read only from a success and the error only from a failure.
    // The message picks the matching side for the same reason.
    ASSERT_EQ(r.ok(), c.ok) << c.reply << " -> " << (r.ok() ? json::write_compact(*r) : r.error());
    if (c.ok)
        EXPECT_EQ(json::write_compact(*r), c.expected);
    else
        EXPECT_EQ(r.error(), c.expected);
}

// An "error" member decides the outcome wherever it stands, even beside "ok". Without a string
// message the general sentence is used, but an empty message is kept as it is. Valid JSON without
// "ok" reads as null. Columns count from 1: {"ok":1} is 8 characters long, so the text after it
// starts at column 9, and input that ends early is reported one past its last character, as in the
// cut list of 10 characters with column 11.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplyTest,
    ::testing::Values(
        ReplyCase{"message", R"({"error":{"code":"not_found","message":"That item is no longer in the history"}})",
                  false, "That item is no longer in the history"},
        ReplyCase{"no_message", R"({"error":{"code":"io"}})", false, "The history can't do that"},
        ReplyCase{"error_string", R"({"error":"io"})", false, "The history can't do that"},
        ReplyCase{"error_null", R"({"error":null})", false, "The history can't do that"},
        ReplyCase{"message_not_string", R"({"error":{"message":5}})", false, "The history can't do that"},
        ReplyCase{"error_wins_over_ok", R"({"ok":{"added":true},"error":{"message":"M"}})", false, "M"},
        ReplyCase{"error_after_ok", R"({"ok":1,"error":{"code":"x","message":"M2"}})", false, "M2"},
        ReplyCase{"code_never_shown", R"({"error":{"code":"bad_request","message":""}})", false, ""},
        ReplyCase{"empty_object", "{}", true, "null"},
        ReplyCase{"array", "[1,2]", true, "null"},
        ReplyCase{"string", "\"ok\"", true, "null"},
        ReplyCase{"ok_false", R"({"ok":false})", true, "false"},
        ReplyCase{"ok_null", R"({"ok":null})", true, "null"},
        ReplyCase{"ok_object", R"({"ok":{"b":[1,{"d":null,"c":2.5}],"a":"x"}})", true,
                  R"({"a":"x","b":[1,{"c":2.5,"d":null}]})"},
        ReplyCase{"white_space_around", " \t\r\n{\"ok\":7}\n ", true, "7"},
        ReplyCase{"repeated_ok_keeps_last", R"({"ok":1,"ok":2})", true, "2"},
        ReplyCase{"text_after_value", R"({"ok":1}{"ok":2})", false, "trailing characters at line 1 column 9"},
        ReplyCase{"second_line", "{\"ok\":\n  tru}", false, "expected ident at line 2 column 6"},
        ReplyCase{"empty", "", false, "EOF while parsing a value at line 1 column 1"},
        ReplyCase{"cut_short", R"({"ok":[1,2)", false, "EOF while parsing a list at line 1 column 11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineParamsTest, TypedCallParameters) {
    // The quote inside the id has to arrive escaped, or it would end the JSON string early.
    EXPECT_EQ(json::write_compact(pin_params("a\"b", true)), R"({"id":"a\"b","pinned":true})");
    EXPECT_EQ(json::write_compact(copy_params("x", false)), R"({"id":"x","plain":false})");
    EXPECT_EQ(json::write_compact(delete_params("x")), R"({"id":"x"})");
    // "keep_pinned" is sent as true with and without ids, so neither form of clearing asks for
    // pinned items to go.
    EXPECT_EQ(json::write_compact(clear_params()), R"({"keep_pinned":true})");
    EXPECT_EQ(json::write_compact(clear_params(std::vector<std::string>{"a", "b"})),
              R"({"ids":["a","b"],"keep_pinned":true})");
    // The changes are wrapped in a "settings" member rather than sent as the top-level object.
    EXPECT_EQ(json::write_compact(settings_set_params(parsed(R"({"skip_concealed":true})"))),
              R"({"settings":{"skip_concealed":true}})");
}

TEST(EngineParamsTest, FixtureCopyParameters) {
    // An absent text or picture leaves its member out altogether, while an empty list of types is
    // still sent as an empty array.
    auto bare = fixture_copy_params("Notes", {}, std::nullopt, std::nullopt);
    ASSERT_TRUE(bare);
    EXPECT_EQ(json::write_compact(*bare), R"({"app":"Notes","types":[]})");

    auto full = fixture_copy_params("Ed", {"public.html", "public.rtf"}, std::string("hi"),
                                    std::filesystem::path("shots") / "demo.png");
    ASSERT_TRUE(full);
    // The path is written through the JSON writer because its separator depends on the platform: a
    // backslash would appear doubled in the text, a slash would not.
    const std::string png = json::write_compact(Value((std::filesystem::path("shots") / "demo.png").string()));
    EXPECT_EQ(json::write_compact(*full),
              R"({"app":"Ed","png_file":)" + png + R"(,"text":"hi","types":["public.html","public.rtf"]})");
}

TEST(EngineParamsTest, ResultMembers) {
    // Only a non-negative whole number counts as removed; a missing, negative, fractional or
    // quoted one reads as 0, and so does a result that isn't an object. The last row is the
    // largest unsigned 64-bit value, which must not pass through a signed or floating type.
    struct Case {
        const char* ok;
        std::uint64_t removed;
    } cases[] = {{R"({"removed":3})", 3},  {"{}", 0},   {R"({"removed":-1})", 0}, {R"({"removed":2.5})", 0},
                 {R"({"removed":"3"})", 0}, {"null", 0}, {"[3]", 0},               {R"({"removed":0})", 0},
                 {R"({"removed":18446744073709551615})", 18446744073709551615ull}};
    for (const Case& c : cases) EXPECT_EQ(removed_count(parsed(c.ok)), c.removed) << c.ok;

    EXPECT_TRUE(poll_added(parsed(R"({"added":true})")));
    EXPECT_FALSE(poll_added(parsed(R"({"added":false})")));
    // Only the boolean true means added; the number 1 does not.
    EXPECT_FALSE(poll_added(parsed(R"({"added":1})")));
    EXPECT_FALSE(poll_added(parsed("null")));
}

TEST(EngineConfigTest, TwoMembersSortedNoPollInterval) {
    auto text = engine_config_text(std::filesystem::path("C:\\Users\\me\\Data"), false);
    ASSERT_TRUE(text);
    // Inside this raw string the doubled backslashes are JSON escapes, so the path itself has
    // single ones.
    EXPECT_EQ(*text, R"({"data_dir":"C:\\Users\\me\\Data","fixture":false})");
    EXPECT_EQ(text->find("poll_ms"), std::string::npos);
    EXPECT_EQ(*engine_config_text(std::filesystem::path("d"), true), R"({"data_dir":"d","fixture":true})");
}

TEST(EngineConfigTest, PathsThatAreNotUnicodeAreNotSent) {
    // Path characters are 16 bits wide on Windows and bytes elsewhere, so each needs its own kind
    // of broken text. Outside a template both branches are compiled on every platform, which is
    // why each value is cast.
    std::filesystem::path::string_type bad;
    if constexpr (sizeof(std::filesystem::path::value_type) == 2)
        bad = {static_cast<std::filesystem::path::value_type>(0xD800)};  // lone surrogate
    else
        bad = {static_cast<std::filesystem::path::value_type>(0xFF)};  // invalid byte
    const std::filesystem::path folder(bad);
    // Each function that would put the path into JSON gives nothing instead of a text with
    // replaced characters, which would name a different folder.
    EXPECT_FALSE(exact_utf8_path(folder));
    EXPECT_FALSE(engine_config_text(folder, true));
    EXPECT_FALSE(fixture_copy_params("a", {}, std::nullopt, folder));

    bool called = false;
    // With no configuration text to send, the start has to fail with a message and without a
    // single event.
    auto client = start_engine(folder, true, [&](const EngineEvent&) { called = true; });
    ASSERT_FALSE(client.ok());
    EXPECT_FALSE(client.error().empty());
    EXPECT_FALSE(called);

    // A valid path comes back byte for byte. The expected literal is an ordinary string, so this
    // relies on the compiler encoding such strings as UTF-8.
    EXPECT_EQ(exact_utf8_path(std::filesystem::path(u8"C:\\Données ✓")), std::string("C:\\Données ✓"));
}

TEST(EngineClientTest, AClientWithoutAnEngineFailsHonestly) {
    // A default client holds no engine. Both the raw request and a typed call must return an error
    // value for it.
    EngineClient empty;
    auto r = engine_request(empty, "history.list", json::Value::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "The history isn't open");
    EXPECT_FALSE(history_pin(empty, "x", true).ok());
}

// One row of the settings table: "settings" is compared only when "ok" is true, and "error" only
// when it is false.
struct SettingsCase {
    const char* name;
    const char* value;
    bool ok;
    EngineSettings settings;
    const char* error;
};

class EngineSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(EngineSettingsTest, Reads) {
    const SettingsCase& c = GetParam();
    auto r = engine_settings_from_value(parsed(c.value));
    ASSERT_EQ(r.ok(), c.ok) << c.value;
    if (c.ok)
        EXPECT_EQ(*r, c.settings);
    else
        EXPECT_EQ(r.error(), c.error);
}

// The braces list max_items, keep_all, paused, skip_concealed and stand_in in that order. Missing
// members keep their defaults and unknown ones such as "theme" are ignored, but a known member of
// the wrong type fails the whole read. Nothing is converted: 5.0 is refused although it is whole,
// 1 is no boolean, and null doesn't count as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineSettingsTest,
    ::testing::Values(
        SettingsCase{"partial_with_unknown", R"({"max_items":100,"paused":true,"theme":"dark"})", true,
                     {100, false, true, false}, ""},
        SettingsCase{"all", R"({"keep_all":true,"max_items":0,"paused":false,"skip_concealed":true})", true,
                     {0, true, false, true}, ""},
        SettingsCase{"empty", "{}", true, {}, ""},
        SettingsCase{"stand_ins", R"({"keep_all":true,"max_items":1000,"paused":true,"skip_concealed":true,"stand_in":true})",
                     true, {1000, true, true, true, true}, ""},
        SettingsCase{"largest", R"({"max_items":18446744073709551615})", true, {18446744073709551615ull}, ""},
        SettingsCase{"string_number", R"({"max_items":"100"})", false, {},
                     "invalid type: string \"100\", expected u64"},
        SettingsCase{"negative", R"({"max_items":-5})", false, {}, "invalid value: integer `-5`, expected u64"},
        SettingsCase{"fraction", R"({"max_items":5.0})", false, {}, "invalid type: floating point `5.0`, expected u64"},
        SettingsCase{"flag_number", R"({"paused":1})", false, {}, "invalid type: integer `1`, expected a boolean"},
        SettingsCase{"flag_null", R"({"keep_all":null})", false, {}, "invalid type: null, expected a boolean"},
        // Keys are read in ascending order, so "keep_all" is reported before "paused".
        SettingsCase{"first_sorted_key_reported", R"({"paused":0,"keep_all":"x"})", false, {},
                     "invalid type: string \"x\", expected a boolean"},
        SettingsCase{"number", "5", false, {}, "invalid type: integer `5`, expected struct EngineSettings"},
        SettingsCase{"null", "null", false, {}, "invalid type: null, expected struct EngineSettings"},
        SettingsCase{"array", "[5]", false, {}, "invalid type: sequence, expected struct EngineSettings"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrin
