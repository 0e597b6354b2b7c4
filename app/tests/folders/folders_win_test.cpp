/*
 * Points the data and temp folders elsewhere through the process's environment variables, then
 * checks the exact UTF-16 paths returned and that the instance name follows from the folder's
 * UTF-8 form.
 */
#include "folders/folders.hpp"

#include <windows.h>

#include "folders_fixture.hpp"

namespace tavrin::testing {
namespace {

TEST_F(FoldersTest, DataDirVariableIsReadInUtf16) {
    // No single ANSI code page holds both the accented Latin letters and the Chinese ones, so a
    // narrow read would lose some.
    const std::wstring value = in_scratch({}).native() + L"\\Daten-\u00DCn\u00EFc\u00F8d\u00E9-\u6570\u636E";
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", value.c_str()));
    EXPECT_EQ(data_dir().native(), value);
    EXPECT_NE(GetFileAttributesW(value.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(instance_name(), instance_name_for_folder(wide_to_utf8(value)));
}

TEST_F(FoldersTest, UnpairedSurrogateInDataDirHashesAsReplacementCharacter) {
    std::wstring value = L"abc";
    value.push_back(static_cast<wchar_t>(0xD800));
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", value.c_str()));
    EXPECT_EQ(data_dir().native(), value);  // the folder itself keeps the exact name
    EXPECT_EQ(instance_name(), instance_name_for_folder("abc\xEF\xBF\xBD"));
    // Dropping the lone surrogate instead of replacing it would give two different folders one
    // instance name.
    EXPECT_NE(instance_name(), instance_name_for_folder("abc"));
}

TEST_F(FoldersTest, TemporaryFolderEndsWithASeparatorAndJoinsWithoutADoubleOne) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", in_scratch({}).c_str()));
    const std::wstring temp = user_temp_folder().native();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    // A null value removes the variable; with both gone, data_dir() falls back to the temporary
    // folder.
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", nullptr));
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", nullptr));
    EXPECT_EQ(data_dir().native(), temp + L"Tavrin\\Clipboard Manager");
}

}  // namespace
}  // namespace tavrin::testing
