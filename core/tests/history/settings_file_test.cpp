#include <gtest/gtest.h>

#include "base/json.hpp"
#include "history/files.hpp"

namespace tavrin {
namespace {

json::Value parse(std::string_view text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? *v : json::Value();
}

TEST(SettingsFileText, UnknownMembersFollowInByteOrder) {
    auto settings = parse_settings_text(R"({"max_items": 20, "theme": "dark", "apple": [1, 2]})");
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(settings->max_items, 20u);
    EXPECT_FALSE(settings->skip_concealed || settings->paused || settings->keep_all);
    ASSERT_EQ(settings->extra.size(), 2u);
    EXPECT_EQ(settings_file_text(*settings),
              "{\n"
              "  \"max_items\": 20,\n"
              "  \"skip_concealed\": false,\n"
              "  \"paused\": false,\n"
              "  \"keep_all\": false,\n"
              "  \"apple\": [\n"
              "    1,\n"
              "    2\n"
              "  ],\n"
              "  \"theme\": \"dark\"\n"
              "}");
}

TEST(SettingsFileText, NestedObjectsSortedAndNumbersAsRead) {
    auto settings = parse_settings_text(
        R"({"zeta": {"b": 1, "a": {"d": 2.5, "c": null, "e": {}}}, "Paused": true, "keep_all": true,)"
        R"( "big": 1e300, "neg": -7, "Z": [], "paused": false, "é": "ü"})");
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_FALSE(settings->paused);  // "Paused" is another member, kept as it is
    EXPECT_TRUE(settings->keep_all);
    EXPECT_EQ(settings_file_text(*settings),
              "{\n"
              "  \"max_items\": 50,\n"
              "  \"skip_concealed\": false,\n"
              "  \"paused\": false,\n"
              "  \"keep_all\": true,\n"
              "  \"Paused\": true,\n"
              "  \"Z\": [],\n"
              "  \"big\": 1e300,\n"
              "  \"neg\": -7,\n"
              "  \"zeta\": {\n"
              "    \"a\": {\n"
              "      \"c\": null,\n"
              "      \"d\": 2.5,\n"
              "      \"e\": {}\n"
              "    },\n"
              "    \"b\": 1\n"
              "  },\n"
              "  \"\xc3\xa9\": \"\xc3\xbc\"\n"
              "}");
    // What is written reads back as the same settings.
    auto back = parse_settings_text(settings_file_text(*settings));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, *settings);
}

TEST(SettingsFileText, LaterValueOfARepeatedUnknownMemberWins) {
    auto settings = parse_settings_text(R"({"theme": "dark", "theme": "light"})");
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings->extra.at("theme"), json::Value("light"));
}

TEST(SettingsFileRead, FaultsWithPositions) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"paused": true, "paused": false})", "duplicate field `paused` at line 1 column 18"},
        {R"({"max_items": -1})", "invalid value: integer `-1`, expected usize at line 1 column 15"},
        {"{\n  \"keep_all\": null\n}", "invalid type: null, expected a boolean at line 2 column 15"},
        {"[]", "invalid type: sequence, expected struct Settings at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 1"},
    };
    for (const auto& [text, description] : cases) {
        auto settings = parse_settings_text(text);
        ASSERT_FALSE(settings.ok()) << text;
        EXPECT_EQ(settings.error(), description) << text;
    }
}

TEST(SettingsFromJson, Table) {
    struct Case {
        std::string json;
        std::string error;  // empty: reads
        std::uint64_t max_items = 50;
    };
    const Case cases[] = {
        {"{}", "", 50},
        {R"({"max_items": 3})", "", 3},  // clamping is the store's
        {R"({"max_items": 18446744073709551615})", "", 18446744073709551615ull},
        {R"({"paused": "yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"({"max_items": 2.5})", "invalid type: floating point `2.5`, expected usize"},
        {R"({"max_items": -1})", "invalid value: integer `-1`, expected usize"},
        {R"({"max_items": "7"})", "invalid type: string \"7\", expected usize"},
        {R"({"skip_concealed": null})", "invalid type: null, expected a boolean"},
        {"[]", "invalid type: sequence, expected struct Settings"},
        {"5", "invalid type: integer `5`, expected struct Settings"},
    };
    for (const auto& c : cases) {
        auto settings = settings_from_json(parse(c.json));
        if (c.error.empty()) {
            ASSERT_TRUE(settings.ok()) << c.json << ": " << settings.error();
            EXPECT_EQ(settings->max_items, c.max_items) << c.json;
            EXPECT_TRUE(settings->extra.empty());
        } else {
            ASSERT_FALSE(settings.ok()) << c.json;
            EXPECT_EQ(settings.error(), c.error) << c.json;
        }
    }
}

TEST(SettingsFromJson, CaseVariantGoesToExtra) {
    auto settings = settings_from_json(parse(R"({"PAUSED": true, "paused": false})"));
    ASSERT_TRUE(settings.ok());
    EXPECT_FALSE(settings->paused);
    EXPECT_EQ(settings->extra.count("PAUSED"), 1u);
    EXPECT_EQ(settings_field_id("PAUSED"), SettingsField::Other);
    EXPECT_EQ(settings_field_id("paused"), SettingsField::Paused);
    EXPECT_EQ(settings_field_id("max_items"), SettingsField::MaxItems);
    EXPECT_EQ(settings_field_id("skip_concealed"), SettingsField::SkipConcealed);
    EXPECT_EQ(settings_field_id("keep_all"), SettingsField::KeepAll);
    EXPECT_EQ(settings_field_id("keep_all "), SettingsField::Other);
}

TEST(SettingsToJson, SortedObjectWithExtras) {
    Settings s;
    s.max_items = 7;
    s.paused = true;
    s.extra.emplace("theme", json::Value("x"));
    s.extra.emplace("apple", parse(R"({"z": 1, "a": 2})"));
    EXPECT_EQ(json::write_compact(settings_to_json(s)),
              R"({"apple":{"a":2,"z":1},"keep_all":false,"max_items":7,"paused":true,"skip_concealed":false,"theme":"x"})");
    // The value form reads back as the same settings.
    auto back = settings_from_json(settings_to_json(s));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->max_items, 7u);
    EXPECT_TRUE(back->paused);
    EXPECT_EQ(back->extra.size(), 2u);
}

}  // namespace
}  // namespace tavrin
