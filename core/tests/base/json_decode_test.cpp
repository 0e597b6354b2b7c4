// Fault texts for record readers: found-value descriptions, integer classes and ranges, positions on and off.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "support/json_text.hpp"

namespace tavrin::json {
namespace {

using testing::parsed;

TEST(JsonDecode, DescribesFoundValues) {
    const struct {
        const char* text;
        const char* described;
    } cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-1", "integer `-1`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"1.5", "floating point `1.5`"},
        {"2.0", "floating point `2.0`"},
        {"2e0", "floating point `2.0`"},
        {"-0", "floating point `-0.0`"},
        {"1e300", "floating point `1e300`"},
        {"\"abc\"", "string \"abc\""},
        {"\"\"", "string \"\""},
        {R"("say \"hi\"\n")", R"(string "say \"hi\"\n")"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe_found(parsed(c.text)), c.described);
    }
    EXPECT_EQ(describe_found(Value(std::numeric_limits<double>::infinity())), "floating point `inf`");
}

struct IntCase {
    const char* text;
    const char* error;  // nullptr: reads as `value`
    std::int64_t value;
};

template <class Read>
void check_integers(Read read, std::initializer_list<IntCase> cases) {
    const Decoder without_positions{.positions = false};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read(without_positions, parsed(c.text));
        if (c.error == nullptr) {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(static_cast<std::int64_t>(*r), c.value);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, c.error);
            EXPECT_FALSE(r.error().pos.known());
        }
    }
}

TEST(JsonDecode, U32) {
    check_integers([](const Decoder& d, const Value& v) { return d.read_u32(v); },
                   {
                       {"0", nullptr, 0},
                       {"4294967295", nullptr, 4294967295},
                       {"4294967296", "invalid value: integer `4294967296`, expected u32", 0},
                       {"-1", "invalid value: integer `-1`, expected u32", 0},
                       {"1.0", "invalid type: floating point `1.0`, expected u32", 0},
                       {"7e0", "invalid type: floating point `7.0`, expected u32", 0},
                       {"\"5\"", "invalid type: string \"5\", expected u32", 0},
                       {"null", "invalid type: null, expected u32", 0},
                       {"true", "invalid type: boolean `true`, expected u32", 0},
                       {"[]", "invalid type: sequence, expected u32", 0},
                       {"{}", "invalid type: map, expected u32", 0},
                   });
}

TEST(JsonDecode, U64AndUsize) {
    auto u64 = [](const Decoder& d, const Value& v) { return d.read_u64(v); };
    check_integers(u64, {
                            {"18446744073709551615", nullptr, -1},  // compared after the same cast
                            {"18446744073709551616",
                             "invalid type: floating point `1.8446744073709552e19`, expected u64", 0},
                            {"-5", "invalid value: integer `-5`, expected u64", 0},
                            {"1e2", "invalid type: floating point `100.0`, expected u64", 0},
                        });
    check_integers([](const Decoder& d, const Value& v) { return d.read_usize(v); },
                   {
                       {"1000", nullptr, 1000},
                       {"-5", "invalid value: integer `-5`, expected usize", 0},
                       {"2.5", "invalid type: floating point `2.5`, expected usize", 0},
                       {"\"100\"", "invalid type: string \"100\", expected usize", 0},
                   });
}

TEST(JsonDecode, I64) {
    check_integers([](const Decoder& d, const Value& v) { return d.read_i64(v); },
                   {
                       {"9223372036854775807", nullptr, std::numeric_limits<std::int64_t>::max()},
                       {"-9223372036854775808", nullptr, std::numeric_limits<std::int64_t>::min()},
                       {"0", nullptr, 0},
                       {"-17", nullptr, -17},
                       {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64", 0},
                       {"-9223372036854775809",
                        "invalid type: floating point `-9.223372036854776e18`, expected i64", 0},
                       {"2.5", "invalid type: floating point `2.5`, expected i64", 0},
                   });
}

TEST(JsonDecode, OtherScalars) {
    const Decoder d{.positions = false};
    EXPECT_EQ(*d.read_bool(Value(true)), true);
    EXPECT_EQ(d.read_bool(Value()).error().message, "invalid type: null, expected a boolean");
    EXPECT_EQ(d.read_bool(Value("yes")).error().message, "invalid type: string \"yes\", expected a boolean");
    EXPECT_EQ(*d.read_string(Value("x")), "x");
    EXPECT_EQ(d.read_string(Value(1)).error().message, "invalid type: integer `1`, expected a string");
    EXPECT_EQ(*d.read_f64(Value(3)), 3.0);
    EXPECT_EQ(*d.read_f64(Value(-3)), -3.0);
    EXPECT_EQ(*d.read_f64(Value(0.5)), 0.5);
    EXPECT_EQ(d.read_f64(Value()).error().message, "invalid type: null, expected f64");
}

TEST(JsonDecode, FaultTemplates) {
    const Decoder d{.positions = false};
    const Value arr = parsed("[1]");
    EXPECT_EQ(d.invalid_length(arr, 1, "struct PinnedFile with 2 elements").message,
              "invalid length 1, expected struct PinnedFile with 2 elements");
    EXPECT_EQ(d.invalid_type(arr, "struct Settings").message, "invalid type: sequence, expected struct Settings");
    EXPECT_EQ(d.unknown_variant(Value("picture"), expected_one_of({"text", "image"})).message,
              "unknown variant `picture`, expected `text` or `image`");
    EXPECT_EQ(d.unknown_variant(Value(1), "variant identifier").message,
              "invalid type: integer `1`, expected variant identifier");
    EXPECT_EQ(d.missing_field(parsed("{}"), "id").message, "missing field `id`");
    EXPECT_EQ(expected_one_of({"pointer"}), "`pointer`");
    EXPECT_EQ(expected_one_of({"drag", "window", "screen"}), "one of `drag`, `window`, `screen`");
}

// A two-field record read the way the record readers do, to see positions flow from text to the messages.
struct Pair {
    std::uint32_t width = 0;
    std::string id;
};

Result<Pair, Error> read_pair(const Value& v, const Decoder& d) {
    if (!v.is_object()) return err(d.invalid_type(v, "struct Pair"));
    Pair p;
    bool seen_id = false;
    bool seen_width = false;
    for (const Member& m : v.as_object()) {
        if (m.key == "id") {
            if (seen_id) return err(d.duplicate_field(m));
            seen_id = true;
            auto s = d.read_string(m.value);
            if (!s) return err(s.error());
            p.id = *s;
        } else if (m.key == "width") {
            if (seen_width) return err(d.duplicate_field(m));
            seen_width = true;
            auto w = d.read_u32(m.value);
            if (!w) return err(w.error());
            p.width = *w;
        }
    }
    if (!seen_id) return err(d.missing_field(v, "id"));
    return p;
}

TEST(JsonDecode, PositionsComeFromTheTextOnlyWhenWanted) {
    const struct {
        const char* text;
        const char* with_position;
        const char* without;
    } cases[] = {
        {"{\"id\": \"a\",\n \"width\": 4294967296}", "invalid value: integer `4294967296`, expected u32 at line 2 column 11",
         "invalid value: integer `4294967296`, expected u32"},
        {"{\"id\": \"a\", \"width\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 22",
         "invalid value: integer `-1`, expected u32"},
        {"{\"id\": 7}", "invalid type: integer `7`, expected a string at line 1 column 8",
         "invalid type: integer `7`, expected a string"},
        {"{\n  \"width\": 3\n}", "missing field `id` at line 3 column 1", "missing field `id`"},
        {"{\"id\": \"a\", \"id\": \"b\"}", "duplicate field `id` at line 1 column 13", "duplicate field `id`"},
        {"  [1, 2]", "invalid type: sequence, expected struct Pair at line 1 column 3",
         "invalid type: sequence, expected struct Pair"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = parsed(c.text);
        auto with = read_pair(v, Decoder{.positions = true});
        ASSERT_FALSE(with.ok());
        EXPECT_EQ(with.error().describe(), c.with_position);
        auto without = read_pair(v, Decoder{.positions = false});
        ASSERT_FALSE(without.ok());
        EXPECT_EQ(without.error().describe(), c.without);
    }
    auto good = read_pair(parsed(R"({"width": 4294967295, "other": [1], "id": "x"})"), Decoder{});
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->width, 4294967295u);
    EXPECT_EQ(good->id, "x");
}

TEST(JsonDecode, InvalidLengthPointsAtTheClosingBracket) {
    const Value v = parsed("[1,\n  []\n]");
    const Error e = Decoder{}.invalid_length(parsed("[1]"), 1, "struct PinnedFile with 2 elements");
    EXPECT_EQ(e.describe(), "invalid length 1, expected struct PinnedFile with 2 elements at line 1 column 3");
    EXPECT_EQ(Decoder{}.invalid_length(v, 2, "x").pos, (Position{3, 1}));
    // A value built in code has no position even when positions are wanted.
    EXPECT_EQ(Decoder{}.invalid_type(Value(1), "a string").describe(), "invalid type: integer `1`, expected a string");
}

}  // namespace
}  // namespace tavrin::json
