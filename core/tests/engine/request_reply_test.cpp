// Exact reply texts of the request envelope and of each method's parameter checks.
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "engine_test_support.hpp"

namespace tavrin::testing {
namespace {

// Two pinned items with fixed times, so that every reply is known to the byte.
constexpr std::string_view seeded_pins =
    R"({"version":1,"items":[)"
    R"({"id":"07237abd62fd182a","kind":"text","text":"Hello","bytes":5,"pinned":true,"pinned_at":95,)"
    R"("copied":90,"first_copied":90,"times":1,"source":""},)"
    R"({"id":"b9704cc85f9c2836","kind":"text","text":"abc","rtf":"{\\rtf1 abc}","bytes":3,"pinned":true,)"
    R"("pinned_at":200,"copied":100,"first_copied":50,"times":2,"source":"Editor"}]})";

// The item's view as a reply shows it, with members in alphabetical order. It differs from the
// seeded record: the stored "rtf" text is reduced to "rich":true, and "chars", "lines", "preview"
// and the zero picture size are added.
constexpr std::string_view abc_view =
    R"({"bytes":3,"chars":3,"copied":100,"first_copied":50,"height":0,"id":"b9704cc85f9c2836","kind":"text",)"
    R"("lines":1,"pinned":true,"pinned_at":200,"preview":"abc","rich":true,"source":"Editor","times":2,"width":0})";
// The seeded record of this item has no "rtf" member, hence "rich":false. The empty "source" is
// still written out rather than left out.
constexpr std::string_view hello_view =
    R"({"bytes":5,"chars":5,"copied":90,"first_copied":90,"height":0,"id":"07237abd62fd182a","kind":"text",)"
    R"("lines":1,"pinned":true,"pinned_at":95,"preview":"Hello","rich":false,"source":"","times":1,"width":0})";

// Balanced empty arrays, one inside the other: nested(2) gives "[[]]". The text is valid JSON at
// any positive depth, so a refusal can come only from the depth limit.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One request and its whole expected reply. The strings are owned because several rows are joined
// together at run time; `name` is printed when a row fails.
struct ReplyCase {
    const char* name;
    std::string method;
    std::string params;
    std::string reply;
};

// `json_quoted` supplies the quotes around the message as well as the escapes, so none are written
// here. The message "id" is missing, with its own quotes, ends up as "\"id\" is missing" in the
// reply.
std::string bad_request(std::string_view message) {
    return R"({"error":{"code":"bad_request","message":)" + json_quoted(message) + "}}";
}

// `dir` belongs to the fixture while each test makes its engine as a local, so the engine ends
// before the folder object does.
class RequestReply : public ::testing::Test {
protected:
    // The pins have to be on disk before the test body opens its engine, because nothing is copied
    // in these tests and the expected items come from this file.
    void SetUp() override { write_file(dir / "pinned.json", seeded_pins); }

    ScratchDir dir{"replies"};
};

TEST_F(RequestReply, RepliesAreExactCompactAndSorted) {
    TestEngine t(dir);
    // The data folder differs from run to run, so its path is taken from the engine and quoted as
    // JSON; a Windows path has backslashes that need escaping.
    const std::string info = R"({"ok":{"abi":1,"data_dir":)" + json_quoted(t.data_dir()) +
                             R"(,"fixture":true,"version":"0.1.0"}})";
    // The "abc" item comes first: both its pin time (200 against 95) and its copy time (100
    // against 90) are later. The limit of 50 is the default, as the seed holds no settings.
    const std::string list = R"({"ok":{"count":2,"items":[)" + std::string(abc_view) + "," +
                             std::string(hello_view) + R"(],"max_items":50,"pinned":2}})";
    // The rows share one engine and run in order, so a refused delete or pin that did change
    // something would also show in a later row that expects `list`. Positions in parse faults
    // count from 1: for "{" the end is met at column 2, after the one character, and in "{} x" the
    // stray x is column 4. With 128 levels the fault is at the 128th opening bracket.
    const std::vector<ReplyCase> cases = {
        {"list", "history.list", "", list},
        {"list ignores parameters", "history.list", R"({"id":"x"})", list},
        {"get", "history.get", R"({"id":"07237abd62fd182a"})",
         R"({"ok":{"item":)" + std::string(hello_view) + R"(,"text":"Hello"}})"},
        {"get keeps the last of a repeated member", "history.get", R"({"id":5,"id":"b9704cc85f9c2836"})",
         R"({"ok":{"item":)" + std::string(abc_view) + R"(,"text":"abc"}})"},
        {"info", "engine.info", "", info},
        {"settings", "settings.get", "",
         R"({"ok":{"keep_all":false,"max_items":50,"paused":false,"skip_concealed":false}})"},
        {"empty pasteboard", "fixture.pasteboard", "", R"({"ok":{"png":false,"text":null,"types":[]}})"},
        {"poll of an empty pasteboard", "watch.poll", "", R"({"ok":{"added":false}})"},
        {"poll without change", "watch.poll", "", R"({"ok":{"added":false}})"},

        {"id not a string", "history.get", R"({"id":5})", bad_request("\"id\" is missing")},
        {"id missing", "history.get", "", bad_request("\"id\" is missing")},
        {"parameters not an object", "history.delete", R"(["07237abd62fd182a"])",
         bad_request("\"id\" is missing")},
        {"copy without id", "history.copy", R"({"plain":true})", bad_request("\"id\" is missing")},
        {"pin without id", "history.pin", R"({"pinned":true})", bad_request("\"id\" is missing")},
        {"pinned as a string", "history.pin", R"({"id":"b9704cc85f9c2836","pinned":"true"})",
         bad_request("\"pinned\" is missing")},
        {"unknown id", "history.get", R"({"id":"0000000000000000"})",
         R"({"error":{"code":"not_found","message":"That item is no longer in the history"}})"},
        {"unknown id to delete", "history.delete", R"({"id":"nope"})",
         R"({"error":{"code":"not_found","message":"That item is no longer in the history"}})"},
        {"settings an array", "settings.set", R"({"settings":[]})", bad_request("\"settings\" is missing")},
        {"settings missing", "settings.set", "{}", bad_request("\"settings\" is missing")},
        {"settings of the wrong type", "settings.set", R"({"settings":{"max_items":"x"}})",
         bad_request("The request isn't valid: invalid type: string \"x\", expected usize")},
        {"paused not a boolean", "settings.set", R"({"settings":{"paused":null}})",
         bad_request("The request isn't valid: invalid type: null, expected a boolean")},

        {"unknown method", "history.lst", "", bad_request("Unknown method history.lst")},
        {"method in other case", "History.list", "", bad_request("Unknown method History.list")},
        {"method with a trailing blank", "history.list ", "", bad_request("Unknown method history.list ")},
        {"empty method", "", "", bad_request("Unknown method ")},
        {"method with bytes that are not UTF-8", "watch.\xFF", "", bad_request("Unknown method watch.\uFFFD")},

        {"parameters cut short", "history.list", "{",
         bad_request("The request isn't valid: EOF while parsing an object at line 1 column 2")},
        {"bad parameters come before an unknown method", "no.such", "{",
         bad_request("The request isn't valid: EOF while parsing an object at line 1 column 2")},
        {"text after the value", "history.list", "{} x",
         bad_request("The request isn't valid: trailing characters at line 1 column 4")},
        {"no-break space around a value is not JSON", "history.list", "\u00A0{}",
         bad_request("The request isn't valid: expected value at line 1 column 1")},
        {"127 levels are read", "history.list", nested(127), list},
        {"128 levels are a fault", "history.list", nested(128),
         bad_request("The request isn't valid: recursion limit exceeded at line 1 column 128")},
    };
    // EXPECT rather than ASSERT, so one wrong reply doesn't hide the rows after it.
    for (const ReplyCase& c : cases) EXPECT_EQ(t.request(c.method, c.params), c.reply) << c.name;
    EXPECT_EQ(t.events.take(), std::vector<std::string>{}) << "no request of the table changes anything";
}

TEST_F(RequestReply, BlankParametersReadAsAnEmptyObject) {
    TestEngine t(dir);
    // Unicode blanks count too: no-break space, ideographic space and line separator. This holds
    // only when the whole text is blank; a no-break space before {} is a parse fault, as the table
    // above shows. Both seeded items are pinned, so the clear removes 0 and each round starts from
    // the same history.
    for (std::string_view blank : {"", "   ", "\t\r\n", "\u00A0\u00A0", " \u3000\u2028 "}) {
        // {} has no "id"; a parse fault would say so instead.
        EXPECT_EQ(t.request("history.get", blank), bad_request("\"id\" is missing")) << json_quoted(blank);
        // history.clear's default keeps the pins.
        EXPECT_EQ(t.request("history.clear", blank), R"({"ok":{"removed":0}})") << json_quoted(blank);
    }
}

TEST_F(RequestReply, ObjectKeysAreSortedAtEveryDepth) {
    TestEngine t(dir);
    // Capitals sort before small letters, so "Zeta" precedes "alpha". Sorting reaches objects
    // inside arrays ("c" before "d", then "e" before "f"), and members the engine has no setting
    // for are kept beside the defaults.
    const std::string expected =
        R"({"ok":{"Zeta":true,"alpha":{"a":[{"c":2,"d":{"e":null,"f":1.5}}],"b":-1},"keep_all":false,)"
        R"("max_items":50,"paused":false,"skip_concealed":false}})";
    EXPECT_EQ(t.request("settings.set",
                        R"({"settings":{"alpha":{"b":-1,"a":[{"d":{"f":1.5,"e":null},"c":2}]},"Zeta":true}})"),
              expected);
    // Asked again on its own, so the unknown members must have been stored and not merely echoed
    // by the reply to settings.set.
    EXPECT_EQ(t.request("settings.get"), expected);
}

TEST(OpenEngine, ConfigurationFaultsAreBadRequestsAndNeverCallTheCallback) {
    ScratchDir dir("config");
    const std::string d = json_quoted(dir.utf8());
    // `message` is a part of the error text, searched for anywhere in it. Rows that contain the
    // scratch folder's path leave out the column, which would change with the path's length.
    struct ConfigCase {
        const char* name;
        std::string config;
        std::string message;
    };
    // A configuration may be an object or an array of its fields by position, which is why an
    // empty array is refused for its length and not for its type.
    const std::vector<ConfigCase> cases = {
        {"empty object", "{}", "missing field `data_dir` at line 1 column 2"},
        {"empty array", "[]", "invalid length 0, expected struct Config with 3 elements at line 1 column 2"},
        {"data_dir twice", "{\"data_dir\":" + d + ",\"data_dir\":" + d + "}", "duplicate field `data_dir`"},
        {"text after the value", "{\"data_dir\":" + d + "} {}", "trailing characters"},
        {"a string", "\"x\"", "invalid type: string \"x\", expected struct Config at line 1 column 1"},
        {"data_dir not a string", R"({"data_dir":7})", "invalid type: integer `7`, expected a string"},
        {"fixture not a boolean", "{\"data_dir\":" + d + ",\"fixture\":1}",
         "invalid type: integer `1`, expected a boolean"},
        {"negative poll_ms", "{\"data_dir\":" + d + ",\"poll_ms\":-1}", "invalid value: integer `-1`, expected u64"},
        {"not JSON", "data_dir=x", "expected value at line 1 column 1"},
    };
    for (const ConfigCase& c : cases) {
        // A fresh counter for each row. The callback holds a copy of the pointer, so the use count
        // tells whether a callback is still kept somewhere.
        auto calls = std::make_shared<std::atomic<int>>(0);
        Result<std::unique_ptr<Engine>, EngineError> opened =
            open_engine(c.config, [calls](std::string_view) { ++*calls; });
        // ASSERT, because the lines below read the error, which is there only when opening failed.
        ASSERT_FALSE(opened.ok()) << c.name;
        EXPECT_EQ(opened.error().code, "bad_request") << c.name;
        EXPECT_TRUE(opened.error().message.starts_with("The request isn't valid: ")) << c.name;
        EXPECT_NE(opened.error().message.find(c.message), std::string::npos)
            << c.name << ": " << opened.error().message;
        EXPECT_EQ(*calls, 0) << c.name;
        // Checked while `opened` is still alive: 1 means that only the local pointer is left, so
        // neither the failed opening nor its result holds on to the callback.
        EXPECT_EQ(calls.use_count(), 1) << c.name << ": the callback is released";
    }
}

TEST(OpenEngine, ReadsObjectAndArrayConfigurations) {
    struct ParseCase {
        std::string text;
        Config expected;
    };
    // The expected fields are the data folder, the fixture flag and the poll interval; those left
    // out become false and 250. An unknown member is skipped whole, even though its inner
    // "fixture":1 would be refused at the top level. The interval 100000 comes back as written:
    // parsing doesn't limit it.
    const std::vector<ParseCase> cases = {
        {R"({"data_dir":"X"})", {"X", false, 250}},
        {" \r\n\t{\"data_dir\":\"X\"}\n ", {"X", false, 250}},
        {R"({"poll_ms":7,"fixture":true,"data_dir":"X","other":{"fixture":1}})", {"X", true, 7}},
        {R"(["X"])", {"X", false, 250}},
        {R"(["X",true])", {"X", true, 250}},
        {R"(["X",false,100000])", {"X", false, 100000}},
    };
    for (const ParseCase& c : cases) {
        Result<Config, std::string> config = parse_config(c.text);
        ASSERT_TRUE(config.ok()) << c.text << ": " << config.error();
        EXPECT_EQ(*config, c.expected) << c.text;
    }
    // Four elements for three fields: an array that is too long is refused, not cut.
    EXPECT_FALSE(parse_config(R"(["X",true,1,2])").ok());
}

TEST(OpenEngine, ClampsThePollInterval) {
    using std::chrono::milliseconds;
    // The range is 50 to 5000 ms, both ends included. The largest 64-bit value has to give 5000:
    // converted to a signed count before the comparison it would be -1 and come out as 50.
    const std::vector<std::pair<std::uint64_t, milliseconds>> cases = {
        {0, milliseconds(50)},      {10, milliseconds(50)},      {50, milliseconds(50)},
        {51, milliseconds(51)},     {250, milliseconds(250)},    {5000, milliseconds(5000)},
        {100000, milliseconds(5000)}, {~std::uint64_t{0}, milliseconds(5000)},
    };
    for (const auto& [poll_ms, expected] : cases) EXPECT_EQ(clamp_poll_interval(poll_ms), expected) << poll_ms;

    ScratchDir dir("interval");
    // The same limit seen through `open_engine`: a missing interval gives 250, and 10 in the
    // array's third place gives 50. Each engine ends with its round, before the next opens the
    // same folder.
    for (const auto& [config, expected] :
         std::vector<std::pair<std::string, milliseconds>>{{"{\"fixture\":true,\"data_dir\":" + json_quoted(dir.utf8()) + "}",
                                                            milliseconds(250)},
                                                           {"[" + json_quoted(dir.utf8()) + ",true,10]", milliseconds(50)}}) {
        // A null callback is accepted; opening succeeds without one.
        Result<std::unique_ptr<Engine>, EngineError> opened = open_engine(config, nullptr);
        ASSERT_TRUE(opened.ok()) << config;
        EXPECT_EQ((*opened)->shared().poll_interval, expected) << config;
    }
}

TEST(OpenEngine, StoreFaultsComeBackUnchangedAndNeverCallTheCallback) {
    ScratchDir dir("damaged");
    // A plain file under the folder's name makes creating the folder fail, whatever the rights of
    // the account that runs the test.
    write_file(dir / "images", "a file where the picture folder belongs");
    auto calls = std::make_shared<std::atomic<int>>(0);
    Result<std::unique_ptr<Engine>, EngineError> opened =
        open_engine("{\"data_dir\":" + json_quoted(dir.utf8()) + ",\"fixture\":true}", [calls](std::string_view) {
            ++*calls;
        });
    ASSERT_FALSE(opened.ok());
    // The configuration is valid here, so the store's own code comes through instead of
    // "bad_request", and its message has no "The request isn't valid: " before it.
    EXPECT_EQ(opened.error().code, "io");
    // Only the start is compared, since the system's reason follows the colon and its wording
    // varies.
    EXPECT_TRUE(opened.error().message.starts_with("The history's picture folder " + path_to_utf8(dir / "images") +
                                                   " can't be made: "))
        << opened.error().message;
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(calls.use_count(), 1);
}

}  // namespace
}  // namespace tavrin::testing
