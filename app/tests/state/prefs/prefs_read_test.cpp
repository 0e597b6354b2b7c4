// Reading and normalising preferences text: accepted forms, rejected files, normalisation.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "state/prefs/prefs.hpp"

namespace tavrin {
namespace {

// Every one of these texts is rejected as a whole: the result is the defaults, extra keys gone.
class RejectedPrefsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RejectedPrefsTest, GivesTheDefaults) {
    const std::string text = GetParam();
    EXPECT_FALSE(parse_prefs(text).ok()) << text;
    EXPECT_EQ(prefs_from_json(text), Prefs{}) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedPrefsTest,
    ::testing::Values(
        "", "   \n\t", "null", "[]", "[1]", "\"x\"", "42",
        "\xEF\xBB\xBF{}",                                     // byte-order mark
        "{} x", "{}{}", "{},", "{\"unknown\":1} 0",            // trailing text
        "{\"version\":1,}", "{/*c*/}", "{\"version\":1 // c\n}",  // not strict JSON
        "{'version':1}", "{\"skipped_version\":\"\xFF\"}",       // bad quotes, bad UTF-8
        "{\"placement\":\"Center\",\"show_history\":null,\"x\":1}",
        "{\"placement\":\"middle\"}", "{\"placement\":1}", "{\"placement\":null}",
        "{\"placement\":{\"center\":1}}", "{\"placement\":{\"center\":null,\"pointer\":null}}",
        "{\"placement\":{\"Center\":null}}", "{\"placement\":{}}",
        "{\"screenshot\":{\"format\":\"PNG\"}}", "{\"recording\":{\"area\":\"Screen\"}}",
        "{\"version\":-1}", "{\"version\":1.0}", "{\"version\":4294967296}", "{\"version\":\"1\"}",
        "{\"version\":null}", "{\"quick_mods\":7.0}", "{\"quick_mods\":-0}", "{\"quick_mods\":7e0}",
        "{\"quick_paste\":\"true\"}", "{\"quick_paste\":1}", "{\"quick_paste\":null}",
        "{\"skipped_version\":null}", "{\"skipped_version\":5}", "{\"screenshot\":{\"folder\":null}}",
        "{\"last_update_check\":null}", "{\"last_update_check\":\"0\"}", "{\"last_update_check\":1e400}",
        "{\"last_update_check\":-1e400}", "{\"last_update_check\":1e-400}", "{\"last_update_check\":-2.5e-999}",
        "{\n  \"version\": 1,\n  \"last_update_check\": 0.001e-400\n}",
        "{\"screenshot\":null}", "{\"recording\":null}", "{\"screenshot\":true}", "{\"recording\":\"x\"}",
        "{\"show_history\":{\"vk\":86}}", "{\"show_history\":{\"mods\":9}}", "{\"show_history\":{}}",
        "{\"show_history\":[86]}", "{\"show_history\":[86,9,0]}", "{\"show_history\":[86,\"9\"]}",
        "{\"show_history\":{\"vk\":86,\"mods\":-1}}", "{\"show_history\":{\"vk\":86.5,\"mods\":9}}",
        "{\"show_history\":{\"vk\":1,\"mods\":2,\"vk\":3}}", "{\"show_history\":true}", "{\"show_history\":86}",
        "{\"version\":1,\"version\":1}", "{\"quick_paste\":true,\"x\":0,\"quick_paste\":true}",
        "{\"screenshot\":{},\"screenshot\":{}}", "{\"recording\":{\"fps\":30,\"fps\":30}}",
        "{\"screenshot\":[null,true,true,\"\",\"png\",true,15,0]}",  // one value too many
        "{\"recording\":[null,\"drag\",60,30,false,true,true,true,false,\"\",15,1]}",
        "{\"screenshot\":[{\"vk\":1}]}", "{\"screenshot\":[null,1]}",
        "{\"x\":[1,}", "{\"x\":\"\\q\"}"));

struct AcceptCase {
    const char* name;
    const char* text;
    std::function<void(Prefs&)> expect;  // changes the defaults into the expected value
};

class AcceptedPrefsTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptedPrefsTest, ReadsAndNormalises) {
    const AcceptCase& c = GetParam();
    auto strict = parse_prefs(c.text);
    ASSERT_TRUE(strict.ok()) << c.text << ": " << strict.error().describe();
    Prefs expected;
    c.expect(expected);
    EXPECT_EQ(prefs_from_json(c.text), expected) << c.text;
}

json::Value parse_value(const char* text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.ok());
    json::Value out = v.ok() ? *v : json::Value();
    json::sort_keys(out);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedPrefsTest,
    ::testing::Values(
        AcceptCase{"empty_object", "{}", [](Prefs&) {}},
        AcceptCase{"white_space_around", " \r\n\t{\"version\":1}\n\t \r", [](Prefs&) {}},
        AcceptCase{"migration_turns_sound_on", R"({"recording":{"audio":false,"fps":30}})", [](Prefs&) {}},
        AcceptCase{"version_zero_migrates", R"({"version":0,"recording":{"audio":false}})", [](Prefs&) {}},
        AcceptCase{"version_one_keeps_sound_off", R"({"version":1,"recording":{"audio":false}})",
                   [](Prefs& p) { p.recording.audio = false; }},
        AcceptCase{"later_version_kept", R"({"version":7,"recording":{"audio":false}})",
                   [](Prefs& p) {
                       p.version = 7;
                       p.recording.audio = false;
                   }},
        AcceptCase{"thumbnails_each_by_itself", R"({"screenshot":{"thumbnail":0},"recording":{"thumbnail":7}})",
                   [](Prefs& p) { p.screenshot.thumbnail = 0; }},
        AcceptCase{"removed_shortcut_unknown_object_bad_limits",
                   R"({"show_history":null,"future":{"z":1,"a":[true]},"recording":{"fps":7,"longest":9}})",
                   [](Prefs& p) {
                       p.show_history.reset();
                       p.extra = unknown_keys({{"future", parse_value(R"({"a":[true],"z":1})")}});
                   }},
        AcceptCase{"kept_limits", R"({"version":1,"recording":{"fps":60,"longest":300,"thumbnail":60}})",
                   [](Prefs& p) {
                       p.recording.fps = 60;
                       p.recording.longest = 300;
                       p.recording.thumbnail = 60;
                   }},
        AcceptCase{"shortcut_members_any_order_extra_skipped",
                   R"({"show_history":{"mods":3,"name":"x","vk":65}})",
                   [](Prefs& p) { p.show_history = Shortcut{65, 3}; }},
        AcceptCase{"shortcut_as_array", R"({"show_history":[65,4294967295]})",
                   [](Prefs& p) { p.show_history = Shortcut{65, 4294967295u}; }},
        AcceptCase{"missing_shortcut_key_takes_default", R"({"screenshot":{"copy":false}})",
                   [](Prefs& p) { p.screenshot.copy = false; }},
        AcceptCase{"enum_as_object", R"({"placement":{"center":null},"screenshot":{"format":{"jpeg":null}}})",
                   [](Prefs& p) {
                       p.placement = Placement::Center;
                       p.screenshot.format = PictureFormat::Jpeg;
                   }},
        AcceptCase{"record_as_partial_array", R"({"screenshot":[null,false],"recording":[]})",
                   [](Prefs& p) {
                       p.screenshot.shortcut.reset();
                       p.screenshot.copy = false;
                   }},
        AcceptCase{"record_as_full_array",
                   R"({"version":1,"recording":[[1,2],"screen",15,60,true,false,false,false,true,"f",0]})",
                   [](Prefs& p) {
                       p.recording = {Shortcut{1, 2}, RecordArea::Screen, 15, 60, true, false,
                                      false,      false,             true, "f", 0};
                   }},
        AcceptCase{"unknown_nested_member_dropped", R"({"screenshot":{"zoom":3,"sound":false}})",
                   [](Prefs& p) { p.screenshot.sound = false; }},
        AcceptCase{"integer_time_becomes_float", R"({"last_update_check":1765357503})",
                   [](Prefs& p) { p.last_update_check = 1765357503.0; }},
        AcceptCase{"negative_time_taken_as_read", R"({"last_update_check":-2.5e-3})",
                   [](Prefs& p) { p.last_update_check = -0.0025; }},
        AcceptCase{"zero_time_in_any_spelling", "{\"last_update_check\":0.000e-999,\n\"version\":1}",
                   [](Prefs&) {}},
        AcceptCase{"smallest_time_a_double_holds", R"({"last_update_check":5e-324})",
                   [](Prefs& p) { p.last_update_check = 5e-324; }},
        // Far outside any date: read as no check, not kept to overflow where it is shown.
        AcceptCase{"time_past_any_date_is_no_check", R"({"last_update_check":9.3e18,"quick_paste":false})",
                   [](Prefs& p) { p.quick_paste = false; }},
        AcceptCase{"time_before_any_date_is_no_check", R"({"last_update_check":-9.3e18})", [](Prefs&) {}},
        AcceptCase{"last_second_of_9999_is_a_time", R"({"last_update_check":253402300799})",
                   [](Prefs& p) { p.last_update_check = 253402300799.0; }},
        AcceptCase{"repeated_unknown_key_keeps_last", R"({"x":1,"x":{"b":1,"b":2}})",
                   [](Prefs& p) { p.extra = unknown_keys({{"x", parse_value(R"({"b":2})")}}); }},
        AcceptCase{"key_named_extra_is_unknown", R"({"extra":null})",
                   [](Prefs& p) { p.extra = unknown_keys({{"extra", json::Value(nullptr)}}); }},
        AcceptCase{"keys_are_case_sensitive", R"({"Version":3,"QUICK_PASTE":false})",
                   [](Prefs& p) {
                       p.extra = unknown_keys({{"QUICK_PASTE", json::Value(false)}, {"Version", json::Value(3)}});
                   }},
        AcceptCase{"escaped_key_matches", R"({"quick\u005fpaste":false})",
                   [](Prefs& p) { p.quick_paste = false; }},
        AcceptCase{"text_fields", R"({"skipped_version":"1.0.3","recording":{"folder":"C:\\V"}})",
                   [](Prefs& p) {
                       p.skipped_version = "1.0.3";
                       p.recording.folder = "C:\\V";
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsReadTest, AbsentVersionReadsZeroBeforeNormalising) {
    auto p = parse_prefs("{}");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->version, 0u);
    EXPECT_EQ(normalize_prefs(*p).version, 1u);
}

TEST(PrefsReadTest, RejectedFileKeepsNoUnknownKeys) {
    Prefs p = prefs_from_json(R"({"keep":1,"quick_paste":null})");
    EXPECT_TRUE(unknown_members(p.extra).empty());
}

// Unknown keys compare by what they hold, shared or not: what the reading tests above expect of
// them rests on it.
TEST(PrefsReadTest, UnknownKeysAreEqualWhenTheyHoldTheSame) {
    const UnknownKeys shared = unknown_keys({{"a", json::Value(1)}, {"b", parse_value(R"({"c":[true]})")}});
    const struct {
        const char* what;
        UnknownKeys left;
        UnknownKeys right;
        bool equal;
    } cases[] = {
        {"the same map", shared, shared, true},
        {"another map that holds the same", shared,
         unknown_keys({{"a", json::Value(1)}, {"b", parse_value(R"({"c":[true]})")}}), true},
        {"an empty map and none", UnknownKeys{std::make_shared<const std::map<std::string, json::Value>>()},
         UnknownKeys{}, true},
        {"none and none", UnknownKeys{}, UnknownKeys{}, true},
        {"another value for a key", shared,
         unknown_keys({{"a", json::Value(1)}, {"b", parse_value(R"({"c":[false]})")}}), false},
        {"a key missing", shared, unknown_keys({{"a", json::Value(1)}}), false},
        {"a key more", shared,
         unknown_keys({{"a", json::Value(1)}, {"b", parse_value(R"({"c":[true]})")}, {"d", json::Value()}}), false},
        {"some and none", shared, UnknownKeys{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
    }
}

TEST(NormalizePrefsTest, QuickModifiers) {
    struct Case {
        std::uint32_t in, out;
    } cases[] = {{4, 7}, {0, 7}, {19, 3}, {24, 8}, {16, 7}, {20, 7}, {1, 1},
                 {2, 2}, {8, 8}, {7, 7}, {15, 15}, {0xFFFFFFFFu, 15}, {0xFFFFFFF4u, 7}};
    for (const Case& c : cases) {
        Prefs p;
        p.quick_mods = c.in;
        EXPECT_EQ(normalize_prefs(p).quick_mods, c.out) << c.in;
    }
}

TEST(NormalizePrefsTest, RecordingLimitsAndThumbnails) {
    for (std::uint32_t v : {0u, 1u, 5u, 10u, 14u, 15u, 16u, 30u, 59u, 60u, 61u, 120u, 300u, 301u}) {
        Prefs p;
        p.recording.longest = v;
        p.recording.fps = v;
        p.recording.thumbnail = v;
        p.screenshot.thumbnail = v;
        Prefs n = normalize_prefs(p);
        const bool longest_ok = v == 15 || v == 30 || v == 60 || v == 120 || v == 300;
        const bool thumb_ok = v == 0 || v == 5 || v == 10 || v == 15 || v == 30 || v == 60;
        EXPECT_EQ(n.recording.longest, longest_ok ? v : 60u) << v;
        EXPECT_EQ(n.recording.fps, v == 60 ? 60u : 30u) << v;
        EXPECT_EQ(n.recording.thumbnail, thumb_ok ? v : 15u) << v;
        EXPECT_EQ(n.screenshot.thumbnail, thumb_ok ? v : 15u) << v;
    }
}

TEST(NormalizePrefsTest, DefaultsPassUnchangedAndNothingElseIsTouched) {
    EXPECT_EQ(normalize_prefs(Prefs{}), Prefs{});
    Prefs p;
    p.show_history = Shortcut{0, 0xFFFF};
    p.screenshot.folder = "\x01";
    p.skipped_version = "anything";
    p.last_update_check = -1e300;
    EXPECT_EQ(normalize_prefs(p), p);
}

}  // namespace
}  // namespace tavrin
