// The JSON writers: compact order, pretty layout, string escapes, float text, and a randomized round trip.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "support/json_text.hpp"

namespace tavrin::json {
namespace {

using testing::parsed;

TEST(JsonWrite, CompactSortsKeysAtEveryDepthByBytes) {
    const Value v = parsed(R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":null},"_":[],"B":{}})");
    EXPECT_EQ(write_compact(v), R"({"B":{},"_":[],"a":{"c":null,"d":[{"y":2,"z":1}]},"b":1})");
    // Byte order, not locale or code-point-by-sign order: é (0xC3 0xA9) sorts after every ASCII name.
    const Value u = parsed("{\"\xC3\xA9\":1,\"z\":2,\"Z\":3,\"aa\":4,\"a\":5,\"\":6}");
    EXPECT_EQ(write_compact(u), "{\"\":6,\"Z\":3,\"a\":5,\"aa\":4,\"z\":2,\"\xC3\xA9\":1}");
    // Members named twice keep their relative order.
    EXPECT_EQ(write_compact(parsed(R"({"a":1,"b":0,"a":2})")), R"({"a":1,"a":2,"b":0})");
    // The value itself is not reordered.
    EXPECT_EQ(v.as_object()[0].key, "b");
}

TEST(JsonWrite, CompactScalarsAndEvents) {
    Value event;
    event.set("type", "history_changed");
    event.set("reason", "pinned");
    event.set("count", 3);
    EXPECT_EQ(write_compact(event), R"({"count":3,"reason":"pinned","type":"history_changed"})");
    EXPECT_EQ(write_compact(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(write_compact(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
    EXPECT_EQ(write_compact(Value(-1)), "-1");
    EXPECT_EQ(write_compact(Value(2.0)), "2.0");
    EXPECT_EQ(write_compact(Value()), "null");
    EXPECT_EQ(write_compact(Value(false)), "false");
    EXPECT_EQ(write_compact(parsed("[ 1 , [ ] , { } ]")), "[1,[],{}]");
}

TEST(JsonWrite, StringEscapes) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"\"\\", R"("\"\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x1b[0m", R"("\u001b[0m")"},
        {"a/b\x7f", "\"a/b\x7f\""},
        {"C:\\Users\\x", R"("C:\\Users\\x")"},
        {"\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(write_compact(Value(c.in)), c.out);
        EXPECT_EQ(write_pretty(Value(c.in)), c.out);
        EXPECT_EQ(parsed(c.out).as_string(), c.in);
    }
}

TEST(JsonWrite, FloatsInShortestRoundTripForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {100.0, "100.0"},
        {123456789.125, "123456789.125"},
        {1e15, "1000000000000000.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {1234567890123456.7, "1234567890123456.8"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {18446744073709551616.0, "1.8446744073709552e19"},
        {1e21, "1e21"},
        {1.23e22, "1.23e22"},
        {1e300, "1e300"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {1.5e-5, "0.000015"},
        {1e-5, "0.00001"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {-1.5e-7, "-1.5e-7"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_f64(c.value), c.text);
        const Value back = parsed(c.text);
        ASSERT_TRUE(back.is_f64());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.as_f64()), std::bit_cast<std::uint64_t>(c.value));
    }
}

TEST(JsonWrite, NonFiniteFloatsNeverMakeInvalidJson) {
    Value v;
    v.push(std::numeric_limits<double>::infinity());
    v.push(-std::numeric_limits<double>::infinity());
    v.push(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(write_compact(v), "[null,null,null]");
    EXPECT_TRUE(parse(write_pretty(v)).ok());
}

TEST(JsonWrite, PrettyItemFileLayout) {
    Value empty_file;
    empty_file.set("version", 1);
    empty_file.set("items", Value::array());
    EXPECT_EQ(write_pretty(empty_file), "{\n  \"version\": 1,\n  \"items\": []\n}");

    Value file;
    file.set("version", 1);
    Value& item = file.set("items", Value::array()).push(Value::object());
    item.set("id", "a1");
    item.set("kind", "text");
    item.set("html", "<b>x</b>");
    item.set("pinned", true);
    item.set("copied", -5);
    file.find("items")->push(Value::object()).set("id", "b");
    EXPECT_EQ(write_pretty(file),
              "{\n"
              "  \"version\": 1,\n"
              "  \"items\": [\n"
              "    {\n"
              "      \"id\": \"a1\",\n"
              "      \"kind\": \"text\",\n"
              "      \"html\": \"<b>x</b>\",\n"
              "      \"pinned\": true,\n"
              "      \"copied\": -5\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"b\"\n"
              "    }\n"
              "  ]\n"
              "}");
}

TEST(JsonWrite, PrettySettingsWithKeptMembers) {
    Value extra = parsed(R"({"theme":"dark","apple":[1,2.5],"nested":{"z":{},"a":[[]]}})");
    sort_keys(extra);
    Value settings;
    settings.set("max_items", 20);
    settings.set("skip_concealed", false);
    settings.set("paused", false);
    settings.set("keep_all", false);
    for (Member& m : extra.as_object()) settings.set(m.key, m.value);
    EXPECT_EQ(write_pretty(settings),
              "{\n"
              "  \"max_items\": 20,\n"
              "  \"skip_concealed\": false,\n"
              "  \"paused\": false,\n"
              "  \"keep_all\": false,\n"
              "  \"apple\": [\n"
              "    1,\n"
              "    2.5\n"
              "  ],\n"
              "  \"nested\": {\n"
              "    \"a\": [\n"
              "      []\n"
              "    ],\n"
              "    \"z\": {}\n"
              "  },\n"
              "  \"theme\": \"dark\"\n"
              "}");
}

TEST(JsonWrite, PrettyKeepsStoredOrderAndScalarsStandAlone) {
    EXPECT_EQ(write_pretty(parsed(R"({"b":1,"a":2})")), "{\n  \"b\": 1,\n  \"a\": 2\n}");
    EXPECT_EQ(write_pretty(Value(5)), "5");
    EXPECT_EQ(write_pretty(Value::array()), "[]");
    EXPECT_EQ(write_pretty(Value::object()), "{}");
    EXPECT_EQ(write_pretty(parsed("[[1],{\"a\":[]}]")), "[\n  [\n    1\n  ],\n  {\n    \"a\": []\n  }\n]");
    std::string out = "x: ";
    append_pretty(out, parsed("[1]"), 2);
    EXPECT_EQ(out, "x: [\n      1\n    ]");
}

// The measure of the pretty text agrees with the writer to the byte at every level, and stops past
// its limit.
TEST(JsonWrite, PrettySizeIsThePrettyTextsLength) {
    const char* const texts[] = {
        "null", "true", "false", "0", "-1", "18446744073709551615", "-9223372036854775808", "1.5e-7", "0.1", "-0.0",
        "1.7976931348623157e308", "\"\"", "\"plain\"", R"("\"\\\b\f\n\r\t\u0000\u001b/\u007f")",
        "\"\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80\"", "[]", "{}", "[[]]", "[{}]", R"({"":[]})", "[1,2,3]",
        R"({"a":[1,[2,{"b":null,"c":"x\ny"}],[]],"\"":{"\t":{}},"a":false})", "[[[[1,2],[3]]],{}]",
        R"([{"k\u0000\\":[{"":"\u001f"}]}])",
    };
    for (const char* text : texts) {
        const Value v = parsed(text);
        for (const int level : {0, 1, 5}) {
            SCOPED_TRACE(std::string(text) + " at level " + std::to_string(level));
            std::string out;
            append_pretty(out, v, level);
            const std::size_t size = out.size();
            EXPECT_EQ(pretty_size(v, std::numeric_limits<std::size_t>::max(), level), size) << out;
            EXPECT_EQ(pretty_size(v, size, level), size);
            EXPECT_GT(pretty_size(v, size - 1, level), size - 1);
        }
    }
    // A float no text holds is written as null, and measured so.
    EXPECT_EQ(pretty_size(Value(std::numeric_limits<double>::infinity()), 100), 4u);
}

TEST(JsonWrite, PrettySizeStopsPastItsLimit) {
    Value many = Value::array();
    for (int i = 0; i < 100'000; ++i) many.push(Value::array()).push(i);
    const std::size_t whole = write_pretty(many).size();
    ASSERT_EQ(pretty_size(many, whole), whole);
    const std::size_t stopped = pretty_size(many, 1000);
    EXPECT_GT(stopped, 1000u);
    EXPECT_LT(stopped, whole / 2) << "counted on past the limit";
}

// --- Randomized round trip ---------------------------------------------------------------------------------------

// Draws from the engine directly: distributions differ between standard libraries.
class Gen {
public:
    explicit Gen(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t next() { return rng_(); }
    std::uint64_t below(std::uint64_t n) { return next() % n; }

    Value value(int depth) {
        const std::uint64_t pick = below(depth > 0 ? 10 : 7);
        switch (pick) {
        case 0: return Value();
        case 1: return Value(below(2) == 1);
        case 2: return integer();
        case 3: return Value(finite_double());
        case 4:
        case 5:
        case 6: return Value(text());
        case 7: {
            Value a = Value::array();
            for (std::uint64_t n = below(5); n > 0; --n) a.push(value(depth - 1));
            return a;
        }
        default: {
            Value o = Value::object();
            std::vector<std::string> names;
            for (std::uint64_t n = below(6); n > 0; --n) {
                // Now and then a name repeats: both members must survive.
                std::string key = !names.empty() && below(5) == 0 ? names[below(names.size())] : text();
                names.push_back(key);
                o.as_object().push_back(Member{std::move(key), value(depth - 1), {}});
            }
            return o;
        }
        }
    }

private:
    std::mt19937_64 rng_;

    Value integer() {
        switch (below(6)) {
        case 0: return Value(std::numeric_limits<std::uint64_t>::max() - below(3));
        case 1: return Value(std::numeric_limits<std::int64_t>::min() + static_cast<std::int64_t>(below(3)));
        case 2: return Value(below(1000));
        case 3: return Value(-static_cast<std::int64_t>(below(1000)) - 1);
        case 4: return Value(next());
        default: return Value(static_cast<std::int64_t>(next() | (std::uint64_t{1} << 63)));
        }
    }

    double finite_double() {
        switch (below(4)) {
        case 0: return static_cast<double>(static_cast<std::int64_t>(below(2001)) - 1000) / 8.0;
        case 1: return below(2) ? 0.0 : -0.0;
        default:
            for (;;) {
                const double d = std::bit_cast<double>(next());
                if (std::isfinite(d)) return d;
            }
        }
    }

    void code_point(std::string& s, std::uint32_t cp) {
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    std::string text() {
        std::string s;
        for (std::uint64_t n = below(8); n > 0; --n) {
            std::uint32_t cp;
            switch (below(6)) {
            case 0: cp = static_cast<std::uint32_t>(below(0x20)); break;  // control characters
            case 1: cp = "\"\\/ {}[],:"[below(11)]; break;
            case 2: cp = static_cast<std::uint32_t>(0x20 + below(0x60)); break;
            case 3: cp = static_cast<std::uint32_t>(0x80 + below(0xD800 - 0x80)); break;
            case 4: cp = static_cast<std::uint32_t>(0xE000 + below(0x2000)); break;
            default: cp = static_cast<std::uint32_t>(0x10000 + below(0x100000)); break;
            }
            code_point(s, cp);
        }
        return s;
    }
};

TEST(JsonWrite, RandomValuesRoundTripThroughBothWriters) {
    Gen gen(0x7a5e1u);
    for (int i = 0; i < 3000; ++i) {
        const Value v = gen.value(static_cast<int>(gen.below(6)));
        Value sorted = v;
        sort_keys(sorted);

        const std::string compact = write_compact(v);
        auto from_compact = parse(compact);
        ASSERT_TRUE(from_compact.ok()) << compact << "\n" << from_compact.error().describe();
        ASSERT_EQ(from_compact.value(), sorted) << compact;
        // Equality treats 0.0 and -0.0 alike; the text does not.
        ASSERT_EQ(write_compact(from_compact.value()), compact);
        ASSERT_EQ(compact.find_first_of("\n\r\t"), std::string::npos) << compact;

        const std::string pretty = write_pretty(v);
        auto from_pretty = parse(pretty);
        ASSERT_TRUE(from_pretty.ok()) << pretty << "\n" << from_pretty.error().describe();
        ASSERT_EQ(from_pretty.value(), v) << pretty;
        ASSERT_EQ(write_pretty(from_pretty.value()), pretty);
        ASSERT_NE(pretty.back(), '\n');
        ASSERT_EQ(pretty_size(v, std::numeric_limits<std::size_t>::max()), pretty.size()) << pretty;
    }
}

}  // namespace
}  // namespace tavrin::json
