// clipboard.json: the change the user removed while the clipboard held it, read back as written,
// and any other file taken for none.
#include <gtest/gtest.h>

#include <filesystem>

#include "history/clipboard_file.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::testing {
namespace {

TEST(ClipboardFile, WhatIsWrittenIsReadBack) {
    ScratchDir dir("clipboard-file");
    EXPECT_EQ(read_removed_change(dir.utf8()), std::nullopt) << "no file";
    // 4294967296 is 2^32, one more than 32 bits hold, so a change number narrowed on its way out
    // or back would return as 0.
    const RemovedChange removed{4'294'967'296, {"00000001000a1b2c", 1'767'225'600'123}};
    ASSERT_TRUE(write_removed_change(dir.utf8(), removed).ok());
    // The layout is compared byte for byte, with the members in this order and no line break after
    // the closing brace.
    EXPECT_EQ(read_file(dir / "clipboard.json"),
              "{\n  \"removed_change\": 4294967296,\n  \"logon\": \"00000001000a1b2c\",\n"
              "  \"system_started\": 1767225600123\n}");
    EXPECT_EQ(read_removed_change(dir.utf8()), removed);
    // A time before 1970 (a clock set wrong) is kept too.
    const RemovedChange early{7, {"l", -5}};
    ASSERT_TRUE(write_removed_change(dir.utf8(), early).ok());
    EXPECT_EQ(read_removed_change(dir.utf8()), early);
}

TEST(ClipboardFile, AnythingElseIsNone) {
    // Each text breaks one rule: a missing member, a wrong type, a sign, a fraction, or a number
    // just out of range. 9223372036854775808 is 2^63, one past the largest signed 64-bit value,
    // and 18446744073709551616 is 2^64, one past the largest unsigned one.
    const char* texts[] = {
        "",
        "[]",
        "{}",
        R"({"removed_change": 3, "logon": "l"})",
        R"({"removed_change": -3, "logon": "l", "system_started": 1})",
        R"({"removed_change": 3.5, "logon": "l", "system_started": 1})",
        R"({"removed_change": "3", "logon": "l", "system_started": 1})",
        R"({"removed_change": 3, "logon": 4, "system_started": 1})",
        R"({"removed_change": 3, "logon": "l", "system_started": 9223372036854775808})",
        R"({"removed_change": 18446744073709551616, "logon": "l", "system_started": 1})",
        R"({"removed_change": 3, "logon": "l", "system_started": 1} trailing)",
    };
    for (const char* text : texts) EXPECT_EQ(parse_removed_change(text), std::nullopt) << text;
    // Apart from its logon of 257 characters this text is well formed, so the length alone has it
    // refused.
    const std::string long_logon = R"({"removed_change": 3, "logon": ")" + std::string(257, 'x') +
                                   R"(", "system_started": 1})";
    EXPECT_EQ(parse_removed_change(long_logon), std::nullopt);
    // Neither the order of the members nor an unknown one matters.
    EXPECT_EQ(parse_removed_change(R"({"system_started": 1, "logon": "l", "removed_change": 3, "more": [1]})"),
              (RemovedChange{3, {"l", 1}}));
}

TEST(ClipboardFile, AFileLargerThanAnySuchFileOrAFolderIsNotRead) {
    ScratchDir dir("clipboard-file-odd");
    // The object at the front would be taken by itself; the 5000 spaces only add size.
    write_file(dir / "clipboard.json",
               R"({"removed_change": 3, "logon": "l", "system_started": 1})" + std::string(5000, ' '));
    EXPECT_EQ(read_removed_change(dir.utf8()), std::nullopt);
    std::filesystem::remove(dir / "clipboard.json");
    // The file has to go first, since a folder can't be created under a name that is in use.
    std::filesystem::create_directory(dir / "clipboard.json");
    EXPECT_EQ(read_removed_change(dir.utf8()), std::nullopt);
}

}  // namespace
}  // namespace tavrin::testing
