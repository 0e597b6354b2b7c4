// The JSON reader: values and number classes, strings, positions, syntax faults, nesting, duplicate members.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "support/json_text.hpp"

namespace tavrin::json {
namespace {

using testing::parsed;

struct NumberCase {
    const char* text;
    NumberClass cls;
    std::uint64_t u;
    std::int64_t i;
    double f;
};

TEST(JsonRead, NumberClassesAtTheirBoundaries) {
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    const NumberCase cases[] = {
        {"0", NumberClass::u64, 0, 0, 0},
        {"7", NumberClass::u64, 7, 0, 0},
        {"9223372036854775808", NumberClass::u64, 9223372036854775808u, 0, 0},
        {"18446744073709551615", NumberClass::u64, u64max, 0, 0},
        {"18446744073709551616", NumberClass::f64, 0, 0, 18446744073709551616.0},
        {"123456789012345678901234567890", NumberClass::f64, 0, 0, 1.2345678901234568e29},
        {"-1", NumberClass::i64, 0, -1, 0},
        {"-9223372036854775807", NumberClass::i64, 0, -9223372036854775807, 0},
        {"-9223372036854775808", NumberClass::i64, 0, i64min, 0},
        {"-9223372036854775809", NumberClass::f64, 0, 0, -9223372036854775809.0},
        {"-18446744073709551616", NumberClass::f64, 0, 0, -18446744073709551616.0},
        {"1.0", NumberClass::f64, 0, 0, 1.0},
        {"1e2", NumberClass::f64, 0, 0, 100.0},
        {"1E+2", NumberClass::f64, 0, 0, 100.0},
        {"-1.5e-3", NumberClass::f64, 0, 0, -0.0015},
        {"0.1", NumberClass::f64, 0, 0, 0.1},
        {"2.5", NumberClass::f64, 0, 0, 2.5},
        {"1.7976931348623157e308", NumberClass::f64, 0, 0, 1.7976931348623157e308},
        {"5e-324", NumberClass::f64, 0, 0, 5e-324},
        {"1e-400", NumberClass::f64, 0, 0, 0.0},
        {"0e999999999999", NumberClass::f64, 0, 0, 0.0},
        {"100000000000000000000000000000e-400", NumberClass::f64, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = parsed(c.text);
        ASSERT_TRUE(v.is_number());
        ASSERT_EQ(v.number_class(), c.cls);
        switch (c.cls) {
        case NumberClass::u64: EXPECT_EQ(v.as_u64(), c.u); break;
        case NumberClass::i64: EXPECT_EQ(v.as_i64(), c.i); break;
        case NumberClass::f64: EXPECT_EQ(v.as_f64(), c.f); break;
        }
    }
}

TEST(JsonRead, NegativeZeroKeepsItsSign) {
    for (const char* text : {"-0", "-0.0", "-1e-400"}) {
        SCOPED_TRACE(text);
        const Value v = parsed(text);
        ASSERT_TRUE(v.is_f64());
        EXPECT_EQ(v.as_f64(), 0.0);
        EXPECT_TRUE(std::signbit(v.as_f64()));
    }
}

TEST(JsonRead, ScalarsAndContainers) {
    EXPECT_TRUE(parsed("null").is_null());
    EXPECT_EQ(parsed(" true ").as_bool(), true);
    EXPECT_EQ(parsed("\t\r\nfalse\n").as_bool(), false);
    const Value v = parsed(R"({"a": [1, -2, 2.5, "x", null, true, {}, []], "b": {"c": "d"}})");
    ASSERT_TRUE(v.is_object());
    ASSERT_EQ(v.size(), 2u);
    const Value* a = v.find("a");
    ASSERT_NE(a, nullptr);
    Value expected_a;
    for (Value e : {Value(1), Value(-2), Value(2.5), Value("x"), Value(), Value(true), Value::object(),
                    Value::array()}) {
        expected_a.push(std::move(e));
    }
    EXPECT_EQ(*a, expected_a);
    ASSERT_NE(v.find("b"), nullptr);
    EXPECT_EQ(v.find("b")->find("c")->as_string(), "d");
    EXPECT_EQ(v.find("c"), nullptr);
}

TEST(JsonRead, StringEscapesAndUnicode) {
    const struct {
        const char* text;
        std::string value;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("a\u0041b")", "aAb"},
        {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
        {R"("\u20ac")", "\xE2\x82\xAC"},
        {R"("\uffff")", "\xEF\xBF\xBF"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
        {"\"\xF0\x9F\x98\x80 \xC3\xA9 \xE2\x82\xAC \x7F\"", "\xF0\x9F\x98\x80 \xC3\xA9 \xE2\x82\xAC \x7F"},
        {"\"\xF4\x8F\xBF\xBF\"", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = parsed(c.text);
        ASSERT_TRUE(v.is_string());
        EXPECT_EQ(v.as_string(), c.value);
    }
    const Value nul = parsed(R"("a\u0000b")");
    EXPECT_EQ(nul.as_string(), std::string("a\0b", 3));
}

struct FaultCase {
    std::string text;
    const char* message;
    std::uint32_t line;
    std::uint32_t column;
};

// Every fault names the offending byte (column in bytes from 1), or one past the end when the text stops early.
TEST(JsonRead, SyntaxFaultsWithPositions) {
    const FaultCase cases[] = {
        {"", "EOF while parsing a value", 1, 1},
        {"   ", "EOF while parsing a value", 1, 4},
        {"\n\n", "EOF while parsing a value", 3, 1},
        {"x", "expected value", 1, 1},
        {"\xEF\xBB\xBF{}", "expected value", 1, 1},
        {"/* c */ 1", "expected value", 1, 1},
        {"+1", "expected value", 1, 1},
        {".5", "expected value", 1, 1},
        {"NaN", "expected value", 1, 1},
        {"'a'", "expected value", 1, 1},
        {"tru", "EOF while parsing a value", 1, 4},
        {"trUe", "expected ident", 1, 3},
        {"nul", "EOF while parsing a value", 1, 4},
        {"[nulL]", "expected ident", 1, 5},
        {"[", "EOF while parsing a list", 1, 2},
        {"[1", "EOF while parsing a list", 1, 3},
        {"[1,", "EOF while parsing a value", 1, 4},
        {"[1,]", "trailing comma", 1, 4},
        {"[1 2]", "expected `,` or `]`", 1, 4},
        {"[1}", "expected `,` or `]`", 1, 3},
        {"{", "EOF while parsing an object", 1, 2},
        {"{1:2}", "key must be a string", 1, 2},
        {"{\"a\":1,2:3}", "key must be a string", 1, 8},
        {"{\"a\"", "EOF while parsing an object", 1, 5},
        {"{\"a\" 1}", "expected `:`", 1, 6},
        {"{\"a\":", "EOF while parsing a value", 1, 6},
        {"{\"a\":}", "expected value", 1, 6},
        {"{\"a\":1,}", "trailing comma", 1, 8},
        {"{\"a\":1,", "EOF while parsing an object", 1, 8},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
        {"{\"a\":1]", "expected `,` or `}`", 1, 7},
        {"01", "invalid number", 1, 2},
        {"-01", "invalid number", 1, 3},
        {"-", "EOF while parsing a value", 1, 2},
        {"-a", "invalid number", 1, 2},
        {"1.", "EOF while parsing a value", 1, 3},
        {"1.e5", "invalid number", 1, 3},
        {"1e", "EOF while parsing a value", 1, 3},
        {"1e+", "EOF while parsing a value", 1, 4},
        {"1ex", "invalid number", 1, 3},
        {"1e400", "number out of range", 1, 1},
        {"[0, -1.8e308]", "number out of range", 1, 5},
        {"\"abc", "EOF while parsing a string", 1, 5},
        {"\"a\\", "EOF while parsing a string", 1, 4},
        {"\"a\\x\"", "invalid escape", 1, 4},
        {"\"\\U0041\"", "invalid escape", 1, 3},
        {"\"\\u12G4\"", "invalid escape", 1, 6},
        {"\"\\u12", "EOF while parsing a string", 1, 6},
        {"\"\\uDC00\"", "lone trailing surrogate in hex escape", 1, 7},
        {"\"\\uD800\"", "lone leading surrogate in hex escape", 1, 8},
        {"\"\\uD800x\"", "lone leading surrogate in hex escape", 1, 8},
        {"\"\\uD800\\n\"", "lone leading surrogate in hex escape", 1, 8},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
        {"\"\\uD800\\uD800\"", "lone leading surrogate in hex escape", 1, 13},
        {"\"\\uD800", "EOF while parsing a string", 1, 8},
        {"\"\\uD800\\", "EOF while parsing a string", 1, 9},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"line\nbreak\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 6},
        {std::string("\"a\0\"", 4), "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
        {"\"\xC3\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xC3", "invalid UTF-8 in string", 1, 2},
        {"\"ab\x80\"", "invalid UTF-8 in string", 1, 4},
        {"\"\xC0\xAF\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xE0\x80\xAF\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xED\xA0\x80\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xF0\x80\x80\xAF\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xF5\x80\x80\x80\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xFF\"", "invalid UTF-8 in string", 1, 2},
        {"\"\xE2\x82\"", "invalid UTF-8 in string", 1, 2},
        {"{} x", "trailing characters", 1, 4},
        {"1 2", "trailing characters", 1, 3},
        {"{}{}", "trailing characters", 1, 3},
        {std::string("[1]\0", 4), "trailing characters", 1, 4},
        {"[1]\n\n  ]", "trailing characters", 3, 3},
        {"{\"a\":\n  [1,\n   x]}", "expected value", 3, 4},
        {"[1,\r\n x]", "expected value", 2, 2},
        {"[\"\xC3\xA9\",x]", "expected value", 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        auto r = parse(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().pos, (Position{c.line, c.column}));
    }
}

TEST(JsonRead, ErrorDescriptionCarriesThePosition) {
    auto r = parse("{\"a\":\n  tx}");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().describe(), "expected ident at line 2 column 4");
    EXPECT_EQ((Error{"missing field `id`", {}}).describe(), "missing field `id`");
}

TEST(JsonRead, ValuesRecordFirstAndLastPosition) {
    const Value v = parsed("{\"a\": [1, \"x\"],\n \"b\": true, \"n\": -12.5e1}");
    EXPECT_EQ(v.pos(), (Position{1, 1}));
    EXPECT_EQ(v.end(), (Position{2, 25}));
    const Object& members = v.as_object();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key_pos, (Position{1, 2}));
    const Value& a = members[0].value;
    EXPECT_EQ(a.pos(), (Position{1, 7}));
    EXPECT_EQ(a.end(), (Position{1, 14}));
    EXPECT_EQ(a.as_array()[0].pos(), (Position{1, 8}));
    EXPECT_EQ(a.as_array()[0].end(), (Position{1, 8}));
    EXPECT_EQ(a.as_array()[1].pos(), (Position{1, 11}));
    EXPECT_EQ(a.as_array()[1].end(), (Position{1, 13}));
    EXPECT_EQ(members[1].key_pos, (Position{2, 2}));
    EXPECT_EQ(members[1].value.pos(), (Position{2, 7}));
    EXPECT_EQ(members[1].value.end(), (Position{2, 10}));
    EXPECT_EQ(members[2].value.pos(), (Position{2, 18}));
    EXPECT_EQ(members[2].value.end(), (Position{2, 24}));
}

TEST(JsonRead, CodeBuiltValuesHaveNoPosition) {
    Value v;
    v.set("a", 1);
    EXPECT_FALSE(v.pos().known());
    EXPECT_FALSE(v.find("a")->pos().known());
    EXPECT_FALSE(v.as_object()[0].key_pos.known());
}

std::string nested(int depth, char open, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open == '[' ? "[" : "{\"k\":";
    s += inner;
    for (int i = 0; i < depth; ++i) s += open == '[' ? "]" : "}";
    return s;
}

TEST(JsonRead, NestingLimit) {
    for (char open : {'[', '{'}) {
        SCOPED_TRACE(open);
        const std::string inner = open == '[' ? "" : "1";
        auto deepest_ok = parse(nested(127, open, inner));
        ASSERT_TRUE(deepest_ok.ok()) << deepest_ok.error().describe();
        // The value also survives both writers and reads back.
        EXPECT_TRUE(parse(write_compact(deepest_ok.value())).ok());
        EXPECT_TRUE(parse(write_pretty(deepest_ok.value())).ok());

        auto too_deep = parse(nested(128, open, inner));
        ASSERT_FALSE(too_deep.ok());
        EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
        const std::uint32_t step = open == '[' ? 1 : 5;
        EXPECT_EQ(too_deep.error().pos, (Position{1, 127 * step + 1}));
    }
    // Depth counts nesting, not containers: many siblings at a shallow depth are fine.
    std::string wide = "[";
    for (int i = 0; i < 1000; ++i) wide += i ? ",[[]]" : "[[]]";
    wide += "]";
    EXPECT_TRUE(parse(wide).ok());
    // A very deep text fails at the limit instead of exhausting the stack.
    auto huge = parse(std::string(1'000'000, '['));
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().message, "recursion limit exceeded");
}

TEST(JsonRead, DuplicateMembersAreKeptInDocumentOrder) {
    const Value v = parsed(R"({"a":1,"b":2,"a":3})");
    const Object& members = v.as_object();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key, "a");
    EXPECT_EQ(members[1].key, "b");
    EXPECT_EQ(members[2].key, "a");
    EXPECT_EQ(members[2].value, Value(3));
    EXPECT_EQ(*v.find("a"), Value(1));  // find gives the first

    const Member* dup = first_duplicate(v, {"a", "b"});
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup, &members[2]);
    EXPECT_EQ(dup->key_pos, (Position{1, 14}));
    EXPECT_EQ(first_duplicate(v, {"b", "c"}), nullptr);  // "a" is not a known field here
    EXPECT_EQ(first_duplicate(parsed("[1,1]"), {"a"}), nullptr);
}

TEST(JsonRead, FirstDuplicateFollowsDocumentOrder) {
    // "b" repeats before "a" does, so "b" is the one reported.
    const Value v = parsed(R"({"a":1,"b":2,"b":3,"a":4})");
    const Member* dup = first_duplicate(v, {"a", "b"});
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->key, "b");
    EXPECT_EQ(dup->value, Value(3));
}

TEST(JsonRead, KeepLastDuplicatesCollapsesAtEveryDepth) {
    Value v = parsed(R"({"a":1,"b":{"x":1,"y":2,"x":[3]},"a":{"z":0,"z":9},"c":[{"q":1,"q":2}]})");
    keep_last_duplicates(v);
    EXPECT_EQ(write_compact(v), R"({"a":{"z":9},"b":{"x":[3],"y":2},"c":[{"q":2}]})");
    // The surviving member stays where the name first occurred.
    const Object& members = v.as_object();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key, "a");
    EXPECT_EQ(members[1].key, "b");
    EXPECT_EQ(members[2].key, "c");
    EXPECT_EQ(members[0].value.pos(), (Position{1, 38}));  // position of the value that won

    // Large objects take another path; same outcome.
    std::string big = "{";
    for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    big += "\"k5\":500,\"k39\":3900}";
    Value b = parsed(big);
    keep_last_duplicates(b);
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(b.as_object()[5].key, "k5");
    EXPECT_EQ(*b.find("k5"), Value(500));
    EXPECT_EQ(*b.find("k39"), Value(3900));
    EXPECT_EQ(*b.find("k4"), Value(4));
}

TEST(JsonValue, BuildersAndEquality) {
    Value v;
    v.set("b", 1);
    v.set("a", "x");
    v.set("b", 2);  // replaces in place
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v.as_object()[0].key, "b");
    EXPECT_EQ(*v.find("b"), Value(2));
    Value& list = v.set("list", Value::array());
    list.push(1).push(2);  // push on a number turns it into an array
    EXPECT_EQ(write_compact(v), R"({"a":"x","b":2,"list":[[2]]})");

    // Integer construction normalises the class: non-negative is always u64.
    EXPECT_TRUE(Value(std::int64_t{5}).is_u64());
    EXPECT_TRUE(Value::from_i64(0).is_u64());
    EXPECT_TRUE(Value(-5).is_i64());
    EXPECT_TRUE(Value(5u).is_u64());
    EXPECT_TRUE(Value(5.0).is_f64());
    EXPECT_EQ(Value(std::int64_t{5}), Value(std::uint64_t{5}));
    EXPECT_NE(Value(5), Value(5.0));  // the class is part of the value
    EXPECT_NE(Value("5"), Value(5));
    EXPECT_NE(parsed(R"({"a":1,"b":2})"), parsed(R"({"b":2,"a":1})"));  // member order counts
    EXPECT_EQ(parsed(R"({"a": [1, {"b": null}]})"), parsed("{\"a\":[1,{\"b\":null}]}"));  // positions do not
    EXPECT_EQ(Value(-3).to_f64(), -3.0);
    EXPECT_EQ(Value(nullptr).type(), Type::null);
}

}  // namespace
}  // namespace tavrin::json
