/*
 * Pins down the format of the item files, both the exact bytes written and the exact words of each
 * fault. The first tests compare item_file_text with literal text and parse the result back; the
 * next ones feed parse_item_file_text hand-written JSON, to show what it fills in, ignores or
 * refuses. The table of faults gives the spot of each fault as a piece of the text, and
 * position_of turns that into the line and column the message must end with. The last tests go
 * through real files in scratch folders, where a missing file, an unreadable one and a damaged one
 * must be told apart.
 */
#include <gtest/gtest.h>

#include "base/env.hpp"
#include "base/text.hpp"
#include "history/files.hpp"
#include "support/files.hpp"
#include "support/history_items.hpp"
#include "support/item_files.hpp"
#include "support/scratch_dir.hpp"
#include "support/unreadable_file.hpp"

namespace tavrin {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// A default PinnedFile has version 1. The empty list stays on one line as [], and no line break
// follows the closing brace.
TEST(ItemFileText, EmptyFileIsFourLines) {
    EXPECT_EQ(item_file_text(PinnedFile{}), "{\n  \"version\": 1,\n  \"items\": []\n}");
}

TEST(ItemFileText, GoldenLayoutInDeclaredOrder) {
    Item text;
    text.id = "07237abd62fd182a";
    text.text = "He said \"hi\"\\\n\t\x01\x1f/\xc3\xa9\x7f\b\f\r";
    // Only html is set here and only rtf on the picture below: an absent flavour leaves out its
    // member altogether, while an empty text or source is still written as "".
    text.html = "<b>";
    text.bytes = 5;
    text.pinned = true;
    text.pinned_at = 7;
    text.copied = -3;
    text.first_copied = 2;
    // The largest unsigned 32-bit value; the fault table below shows that one more, 4294967296, is
    // refused.
    text.times = 4294967295u;
    text.source = "App";
    Item image;
    image.id = "0000000000000001";
    image.kind = ItemKind::Image;
    image.rtf = "{\\rtf1}";
    image.width = 640;
    image.height = 480;
    // The largest unsigned 64-bit value and, below it, the largest signed one. A double can hold
    // neither exactly, so passing numbers through floating point would change their last digits.
    image.bytes = 18446744073709551615ull;
    image.copied = 9223372036854775807ll;
    PinnedFile file{7, {text, image}};
    EXPECT_EQ(item_file_text(file),
              "{\n"
              "  \"version\": 7,\n"
              "  \"items\": [\n"
              "    {\n"
              "      \"id\": \"07237abd62fd182a\",\n"
              "      \"kind\": \"text\",\n"
              "      \"text\": \"He said \\\"hi\\\"\\\\\\n\\t\\u0001\\u001f/\xc3\xa9\x7f\\b\\f\\r\",\n"
              "      \"html\": \"<b>\",\n"
              "      \"width\": 0,\n"
              "      \"height\": 0,\n"
              "      \"bytes\": 5,\n"
              "      \"pinned\": true,\n"
              "      \"pinned_at\": 7,\n"
              "      \"copied\": -3,\n"
              "      \"first_copied\": 2,\n"
              "      \"times\": 4294967295,\n"
              "      \"source\": \"App\"\n"
              "    },\n"
              "    {\n"
              "      \"id\": \"0000000000000001\",\n"
              "      \"kind\": \"image\",\n"
              "      \"text\": \"\",\n"
              "      \"rtf\": \"{\\\\rtf1}\",\n"
              "      \"width\": 640,\n"
              "      \"height\": 480,\n"
              "      \"bytes\": 18446744073709551615,\n"
              "      \"pinned\": false,\n"
              "      \"pinned_at\": 0,\n"
              "      \"copied\": 9223372036854775807,\n"
              "      \"first_copied\": 0,\n"
              "      \"times\": 1,\n"
              "      \"source\": \"\"\n"
              "    }\n"
              "  ]\n"
              "}");
    // Reading back proves that the escapes and the extreme numbers survive, not just that they
    // look right on the page.
    auto back = parse_item_file_text(item_file_text(file));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, file);
}

TEST(ItemFileText, FilteredTextKeepsListOrder) {
    // The unpinned "b" stands between two pinned items, so the filter has to skip one in the
    // middle and keep "a" before "c".
    std::vector<Item> items = {testing::text_item("a", 3, true), testing::text_item("b", 2),
                               testing::text_item("c", 1, true)};
    auto pinned = parse_item_file_text(item_file_text_of(items, true));
    ASSERT_TRUE(pinned.ok());
    ASSERT_EQ(pinned->items.size(), 2u);
    EXPECT_EQ(pinned->items[0].text, "a");
    EXPECT_EQ(pinned->items[1].text, "c");
    EXPECT_EQ(pinned->version, 1u);
    // With the flag false the same list gives the other half, here "b" alone, in the very text a
    // version 1 file with that one item has.
    EXPECT_EQ(item_file_text_of(items, false), item_file_text(PinnedFile{1, {items[1]}}));
}

TEST(ItemFileRead, DefaultsForOptionalMembers) {
    // The members come in an unusual order, a null flavour stands for an absent one, and unknown
    // members are passed over both in the item and at the top, nested values included.
    auto ok = parse_item_file_text(
        R"({"items":[{"copied":5,"kind":"text","id":"x","rtf":null,"extra":{"a":[1]}}],"version":1,"other":[true]})");
    ASSERT_TRUE(ok.ok()) << ok.error();
    ASSERT_EQ(ok->items.size(), 1u);
    Item expected;
    expected.id = "x";
    expected.copied = 5;
    EXPECT_EQ(ok->items[0], expected);  // text empty, sizes 0, unpinned, times 1, no flavours
    // Writing the item again drops what was not understood: the null flavour and the unknown
    // members don't come back.
    EXPECT_EQ(item_file_text(*ok).find("rtf"), std::string::npos);
    EXPECT_EQ(item_file_text(*ok).find("extra"), std::string::npos);
    EXPECT_EQ(item_file_text(*ok).find("other"), std::string::npos);
}

// An object may also be given as an array of its values in declared order, with no names.
TEST(ItemFileRead, ArrayForms) {
    auto pair = parse_item_file_text("[1, []]");
    ASSERT_TRUE(pair.ok()) << pair.error();
    EXPECT_EQ(pair->version, 1u);
    EXPECT_TRUE(pair->items.empty());

    // The values are id, kind, text, rtf, html, width, height, bytes, pinned, pinned_at and
    // copied. Eleven is the fewest an item can have, since copied is the eleventh and required;
    // first_copied, times and source may be missing and take their defaults 0, 1 and "".
    auto eleven = parse_item_file_text(R"([3, [["id1", "image", "", null, "<i>", 2, 3, 4, true, 5, 6]]])");
    ASSERT_TRUE(eleven.ok()) << eleven.error();
    const Item& item = eleven->items.at(0);
    EXPECT_EQ(item.kind, ItemKind::Image);
    EXPECT_EQ(item.html, std::optional<std::string>("<i>"));
    EXPECT_FALSE(item.rtf.has_value());
    EXPECT_EQ(item.width, 2u);
    EXPECT_EQ(item.height, 3u);
    EXPECT_EQ(item.bytes, 4u);
    EXPECT_TRUE(item.pinned);
    EXPECT_EQ(item.pinned_at, 5);
    EXPECT_EQ(item.copied, 6);
    EXPECT_EQ(item.first_copied, 0);
    EXPECT_EQ(item.times, 1u);
    EXPECT_EQ(item.source, "");
}

TEST(ItemFileRead, VersionIsNotCompared) {
    // A version other than 1 is no fault: the number is kept as read and the items are still
    // taken.
    auto file = parse_item_file_text(R"({"version": 7, "items": []})");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->version, 7u);
}

struct FaultCase {
    std::string name;
    std::string text;
    std::string description;  // without the position
    std::string at;           // the text at the reported position
};

// The reported column points at the first byte of `at` (searched from the end for containers' closers).
std::string position_of(const std::string& text, const std::string& at, bool last) {
    // `at` has to occur in `text`, because the loop below counts up to the offset found without
    // checking for a miss. When `at` is several characters long, its first one is the position
    // meant; the rest only make the match the right one.
    const std::size_t offset = last ? text.rfind(at) : text.find(at);
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        // The break itself belongs to the line it ends, so the byte after it is column 1 of the
        // next line.
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

TEST(ItemFileRead, FaultsCarryDescriptionAndPosition) {
    // A wrong value is reported at its first byte, a missing field at the closer of its container,
    // and a repeated field at its second name. An item array that is too short names the count at
    // which a required value was missing: with only id and kind given, text to pinned_at take
    // defaults and copied, the eleventh, is what lacks, so the length is said to be 10 and not 2.
    // With one value the missing kind gives 1.
    const FaultCase cases[] = {
        {"version -1", R"({"version": -1, "items": []})", "invalid value: integer `-1`, expected u32", "-1"},
        {"kind picture", "{\"version\": 1,\n \"items\": [{\"id\": \"a\", \"kind\": \"picture\", \"copied\": 1}]}",
         "unknown variant `picture`, expected `text` or `image`", "\"picture\""},
        {"kind not a string", R"({"version": 1, "items": [{"id": "a", "kind": 5, "copied": 1}]})",
         "invalid type: integer `5`, expected variant identifier", "5"},
        {"times too big", R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": 1, "times": 4294967296}]})",
         "invalid value: integer `4294967296`, expected u32", "4294967296"},
        {"width with fraction", R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": 1, "width": 1.5}]})",
         "invalid type: floating point `1.5`, expected u32", "1.5"},
        {"bytes negative", R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": 1, "bytes": -2}]})",
         "invalid value: integer `-2`, expected u64", "-2"},
        {"copied as text", R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": "1"}]})",
         "invalid type: string \"1\", expected i64", "\"1\""},
        {"pinned as text", R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": 1, "pinned": "yes"}]})",
         "invalid type: string \"yes\", expected a boolean", "\"yes\""},
        {"id a number", R"({"version": 1, "items": [{"id": 5, "kind": "text", "copied": 1}]})",
         "invalid type: integer `5`, expected a string", "5"},
        {"html a number", R"({"version": 1, "items": [{"id": "a", "kind": "text", "copied": 1, "html": 0}]})",
         "invalid type: integer `0`, expected a string", "0}"},
        {"missing copied", R"({"version": 1, "items": [{"id": "a", "kind": "text"}]})", "missing field `copied`",
         "}]"},
        {"missing id", R"({"version": 1, "items": [{"kind": "text", "copied": 1}]})", "missing field `id`", "}]"},
        {"missing version", R"({"items": []})", "missing field `version`", "}"},
        {"missing items", R"({"version": 1})", "missing field `items`", "}"},
        {"version twice", R"({"version": 1, "version": 1, "items": []})", "duplicate field `version`",
         "\"version\": 1, \"items\""},
        {"item member twice", R"({"version": 1, "items": [{"id": "a", "kind": "text", "id": "b", "copied": 1}]})",
         "duplicate field `id`", "\"id\": \"b\""},
        {"string at top", R"("x")", "invalid type: string \"x\", expected struct PinnedFile", "\"x\""},
        {"items a map", R"({"version": 1, "items": {}})", "invalid type: map, expected a sequence", "{}"},
        {"item a number", R"({"version": 1, "items": [5]})", "invalid type: integer `5`, expected struct Item", "5"},
        {"array of one", "[1]", "invalid length 1, expected struct PinnedFile with 2 elements", "]"},
        {"empty array", "[]", "invalid length 0, expected struct PinnedFile with 2 elements", "]"},
        {"item array of ten", R"([1, [["a", "text", "", null, null, 0, 0, 0, false, 0]]])",
         "invalid length 10, expected struct Item with 14 elements", "]]]"},
        {"item array of two", R"([1, [["a", "text"]]])", "invalid length 10, expected struct Item with 14 elements",
         "]]]"},
        {"item array of one", R"([1, [["a"]]])", "invalid length 1, expected struct Item with 14 elements", "]]]"},
        {"item array empty", R"([1, [[]]])", "invalid length 0, expected struct Item with 14 elements", "]]]"},
        {"empty text", "", "EOF while parsing a value", ""},
        {"text after the value", "{\"version\": 1, \"items\": []} x", "trailing characters", "x"},
    };
    for (const auto& c : cases) {
        auto file = parse_item_file_text(c.text);
        ASSERT_FALSE(file.ok()) << c.name;
        // A closer such as "}]" or "]]]" is looked up from the end, since the same characters may
        // also close something earlier in the text. A value such as "{}" starts with an opener and
        // is looked up from the front.
        const bool closer = !c.at.empty() && (c.at[0] == '}' || c.at[0] == ']');
        const std::string where = c.at.empty() ? " at line 1 column 1" : position_of(c.text, c.at, closer);
        // The whole message is compared, so the position must be the last thing in it.
        EXPECT_EQ(file.error(), c.description + where) << c.name;
    }
}

// Through the tests' reader of the files (support/item_files.hpp), which says what fails in the history's words.
TEST(ItemFileRead, NestingLimitThroughAFile) {
    ScratchDir dir;
    // nested(2) gives "[[]]": the depth counts the arrays inside one another, and the innermost is
    // empty.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The top-level object is one level: 126 arrays inside it make 127 levels, which read.
    write_file(dir / "ok.json", "{\"version\": 1, \"items\": [], \"deep\": " + nested(126) + "}");
    auto ok = testing::read_item_file(path_to_utf8(dir / "ok.json"));
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    EXPECT_TRUE(ok->has_value());

    // One array more than above: the object and 127 arrays make 128 levels.
    const std::string deep = "{\"version\": 1, \"items\": [], \"deep\": " + nested(127) + "}";
    write_file(dir / "pinned.json", deep);
    auto bad = testing::read_item_file(path_to_utf8(dir / "pinned.json"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, "io");
    // The search starts at "deep" because the empty items list has an opener of its own before it.
    // The first nested opener is at offset 36, so the last of the 127 is at offset 162, which is
    // column 163.
    const std::size_t column = deep.find('[', deep.find("deep")) + 127;  // the 128th opener, counted from 1
    EXPECT_EQ(bad.error().message,
              "pinned.json is damaged: recursion limit exceeded at line 1 column " + std::to_string(column));
}

TEST(ItemFileRead, MissingUnreadableAndDamagedFiles) {
    ScratchDir dir;
    // A file that isn't there is no failure: the result is ok and holds nothing, and the same goes
    // for a file in a folder that isn't there. A caller has to check both ok() and has_value()
    // before using the items.
    auto missing = testing::read_item_file(path_to_utf8(dir / "pinned.json"));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value());
    auto missing_folder = testing::read_item_file(path_to_utf8(dir / "nowhere" / "history.json"));
    ASSERT_TRUE(missing_folder.ok());
    EXPECT_FALSE(missing_folder->has_value());

    testing::UnreadableFile held(dir / "history.json");
    // Without a file that really can't be read, the checks below would prove nothing, so the test
    // stops here.
    ASSERT_TRUE(held.ready());
    auto unreadable = testing::read_item_file(path_to_utf8(dir / "history.json"));
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().code, "io");
    // The folder, then the system's words without the code.
    EXPECT_TRUE(unreadable.error().message.starts_with("Couldn't read the history files in " + dir.utf8() + ": "))
        << unreadable.error().message;
    // The system's error number must not reach the message, which is written for people to read.
    EXPECT_EQ(unreadable.error().message.find("(os error"), std::string::npos) << unreadable.error().message;
    // The name has to be free again before a folder can take it below.
    held.release();

    // A folder in the file's place is said in plain words: the system's would only deny access.
    std::filesystem::create_directories(dir / "history.json");
    auto folder = testing::read_item_file(path_to_utf8(dir / "history.json"));
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), engine_error("io", "Couldn't read the history files in " + dir.utf8() +
                                                     ": a folder named history.json is in the way."));

    // An empty file is damage and not the same as a missing one: it gives an error, where a
    // missing file gives an ok result without items.
    write_file(dir / "pinned.json", "");
    auto empty = testing::read_item_file(path_to_utf8(dir / "pinned.json"));
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), engine_error("io", "pinned.json is damaged: EOF while parsing a value at line 1 column 1"));
}

TEST(WriteItemFile, ReplacesThroughPidTemporaryAndRemovesItOnFailure) {
    ScratchDir dir;
    const std::string target = path_to_utf8(dir / "pinned.json");
    // The temporary name is the target's with its extension replaced: for process 1234,
    // pinned.json is written through pinned.tmp-1234 in the same folder.
    const auto temp = dir / ("pinned.tmp-" + std::to_string(current_process_id()));
    PinnedFile file{1, {testing::text_item("one", 1, true)}};
    ASSERT_TRUE(write_item_file(target, file).ok());
    // The file holds just what item_file_text gives, so the layout tests above also hold for what
    // is on disk.
    EXPECT_EQ(read_file(dir / "pinned.json"), item_file_text(file));
    EXPECT_FALSE(testing::path_exists(temp));

    // A folder in the target's place makes the final move fail: the temporary file goes with the
    // failure, so the next opening finds no save that looks cut off.
    ScratchDir dir2;
    // The folder has one inside it, so it isn't empty and its content can show afterwards whether
    // the failed write touched it. A second scratch folder is used because pinned.json is already
    // a file in the first.
    std::filesystem::create_directories(dir2 / "pinned.json" / "inside");
    const auto temp2 = dir2 / ("pinned.tmp-" + std::to_string(current_process_id()));
    auto failed = write_item_file(path_to_utf8(dir2 / "pinned.json"), file);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), engine_error("io", "Couldn't write the history files in " + dir2.utf8() +
                                                     ": a folder named pinned.json is in the way."));
    EXPECT_FALSE(testing::path_exists(temp2));
    // A failed write must leave what stood in the target's place as it was.
    EXPECT_TRUE(std::filesystem::is_directory(dir2 / "pinned.json" / "inside"));
}

}  // namespace
}  // namespace tavrin
