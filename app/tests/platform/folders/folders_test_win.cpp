#include "platform/folders/folders.hpp"

#include <windows.h>

#include "folders_fixture.hpp"
#include "support/links_win.hpp"

namespace tavrin::testing {
namespace {

std::wstring without_trailing_separator(std::wstring path) {
    if (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

TEST_F(FoldersTest, DataDirVariableIsReadInUtf16) {
    const std::wstring value = in_scratch({}).native() + L"\\Daten-\u00DCn\u00EFc\u00F8d\u00E9-\u6570\u636E";
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", value.c_str()));
    EXPECT_EQ(data_dir().native(), value);
    EXPECT_NE(GetFileAttributesW(value.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(instance_name(), instance_name_for_folder(canonical_folder_text(value)));
}

TEST_F(FoldersTest, UnpairedSurrogateInDataDirHashesAsReplacementCharacter) {
    std::wstring value = L"abc";
    value.push_back(static_cast<wchar_t>(0xD800));
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", value.c_str()));
    EXPECT_EQ(data_dir().native(), scratch_.native() + L"\\" + value);  // the folder keeps the exact name
    const std::string canonical = canonical_folder_text(value);
    ASSERT_GE(canonical.size(), 7u);
    EXPECT_EQ(canonical.substr(canonical.size() - 7), "\\ABC\xEF\xBF\xBD");
    EXPECT_EQ(instance_name(), instance_name_for_folder(canonical));

    std::wstring other = L"abc";
    other.push_back(static_cast<wchar_t>(0xDBFF));
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", other.c_str()));
    EXPECT_EQ(instance_name(), instance_name_for_folder(canonical_folder_text(other)));
}

TEST_F(FoldersTest, CanonicalFolderTextIsTheFullUpperCasePathWithoutTrailingSeparator) {
    const struct {
        const wchar_t* spelling;
        const char* canonical;
    } cases[] = {
        {L"c:\\Users\\Me\\Data\\", "C:\\USERS\\ME\\DATA"},
        {L"C:/users/me/./data/", "C:\\USERS\\ME\\DATA"},
        {L"C:\\Users\\x\\..\\Me\\Data", "C:\\USERS\\ME\\DATA"},
        {L"\\\\?\\C:\\Users\\Me\\Data", "C:\\USERS\\ME\\DATA"},
        {L"\\??\\C:\\Users\\Me\\Data", "C:\\USERS\\ME\\DATA"},
        {L"\\\\.\\c:\\users\\me\\data\\", "C:\\USERS\\ME\\DATA"},
        {L"//?/C:/Users/Me/Data/", "C:\\USERS\\ME\\DATA"},
        {L"\\??\\C:\\", "C:\\"},
        // A trailing dot or blank is dropped by a Win32 call, kept after the literal prefix.
        {L"C:\\Users\\Me\\Data.", "C:\\USERS\\ME\\DATA"},
        {L"\\\\.\\C:\\Users\\Me\\Data ", "C:\\USERS\\ME\\DATA"},
        {L"\\\\?\\C:\\Users\\Me\\Data.", "C:\\USERS\\ME\\DATA."},
        {L"\\??\\C:\\Users\\Me\\Data ", "C:\\USERS\\ME\\DATA "},
        {L"c:\\", "C:\\"},
        {L"C:\\Daten-\u00fc\u00ef\u00e7\u00f8\\", "C:\\DATEN-\xC3\x9C\xC3\x8F\xC3\x87\xC3\x98"},
        {L"\\\\server\\Share\\data\\", "\\\\SERVER\\SHARE\\DATA"},
        {L"\\\\?\\UNC\\server\\Share\\data", "\\\\SERVER\\SHARE\\DATA"},
        {L"\\??\\UNC\\server\\share\\data\\", "\\\\SERVER\\SHARE\\DATA"},
        {L"\\\\.\\UNC\\server\\share\\Data", "\\\\SERVER\\SHARE\\DATA"},
    };
    for (const auto& c : cases) EXPECT_EQ(canonical_folder_text(c.spelling), c.canonical) << wide_to_utf8(c.spelling);
}

// However a user types one folder into either variable (with a device or NT prefix, relative to the
// current folder or to a drive's, "C:" alone), the program uses that folder by its full path (after
// the literal prefix as given) and runs one copy on it.
TEST_F(FoldersTest, EverySpellingOfOneFolderIsThatFolderWithOneInstanceId) {
    const std::filesystem::path folder = in_scratch({kNonAsciiFolder});
    std::filesystem::create_directories(in_scratch({"sub"}));
    const std::wstring full = folder.native();
    const std::wstring name = path_from_utf8(kNonAsciiFolder).native();
    ASSERT_EQ(full[1], L':');
    const std::wstring drive = full.substr(0, 2);  // the current folder is on it
    std::wstring slashes = full;
    for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
    const std::wstring literal = L"\\\\?\\" + full;
    const struct {
        std::wstring value;
        std::filesystem::path typed_in;  // the current folder
        std::wstring used;               // the folder's path as the program uses it
    } cases[] = {
        {full, scratch_, full},
        // Prefixed, already absolute: used with the prefix, which Win32 calls take.
        {L"\\??\\" + full, scratch_, literal},
        {literal, scratch_, literal},
        // A device path, resolved as every Win32 call resolves it.
        {L"\\\\.\\" + full, scratch_, L"\\\\.\\" + full},
        {L"\\\\.\\" + scratch_.native() + L"\\sub\\..\\" + name, scratch_, L"\\\\.\\" + full},
        {L"//?/" + slashes, scratch_, literal},  // no literal prefix with slashes: resolved too
        {name, scratch_, full},
        {L".\\" + name, scratch_, full},
        {L"sub\\..\\" + name, scratch_, full},
        {L"..\\" + name, in_scratch({"sub"}), full},
        {drive + name, scratch_, full},
        {drive, folder, full},
        {L".", folder, full},
    };
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", full.c_str()));
    const std::string id = instance_name();
    ASSERT_NE(id, std::string(kInstanceIdBase));
    for (const auto& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.value));
        std::filesystem::current_path(c.typed_in);
        ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", c.value.c_str()));
        ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_CACHE_DIR", c.value.c_str()));
        // Wine gives a drive's current folder ("C:") with a separator at its end.
        EXPECT_EQ(without_trailing_separator(data_dir().native()), c.used);
        EXPECT_EQ(without_trailing_separator(cache_dir().native()), c.used);
        EXPECT_EQ(instance_name(), id);
    }
    std::filesystem::current_path(scratch_);
    // A folder beside it or inside it, however prefixed, is another.
    const std::wstring others[] = {L"\\??\\" + full + L"2", L"\\\\?\\" + full + L"\\sub",
                                   L"\\??\\" + scratch_.native()};
    for (const std::wstring& other : others) {
        ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", other.c_str()));
        EXPECT_NE(instance_name(), id) << wide_to_utf8(other);
    }
}

// After "\\?\" (and "\??\") the file system reads a name as it stands: a trailing dot or blank is
// part of it, ".." is no step up, and a path may be longer than MAX_PATH. Such a folder is used as
// given, never taken for another that a plain spelling of it would name.
TEST_F(FoldersTest, AFolderNamedAfterTheLiteralPrefixIsUsedAsGiven) {
    const std::wstring data = in_scratch({"Data"}).native();
    const std::wstring sub_up = scratch_.native() + L"\\sub\\..\\Data";
    std::wstring deep = scratch_.native() + L"\\deep";
    while (deep.size() <= MAX_PATH) deep += L"\\abcdefghijklmnopqrstuvwxyz";
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", data.c_str()));
    const std::string data_id = instance_name();
    ASSERT_TRUE(std::filesystem::remove(data));
    // By the listing: a plain path drops a name's trailing dots and blanks.
    const auto listed = [&](const std::wstring& name) {
        for (const auto& entry : std::filesystem::directory_iterator(scratch_)) {
            if (entry.path().filename().native() == name) return true;
        }
        return false;
    };
    const struct {
        std::wstring value;
        std::wstring used;
        const wchar_t* made;  // the folder's name in the scratch folder; none when none can be made
        bool deep;            // the long path's folder, whose plain spelling names it too
    } cases[] = {
        {L"\\\\?\\" + data + L".", L"\\\\?\\" + data + L".", L"Data.", false},
        {L"\\??\\" + data + L" ", L"\\\\?\\" + data + L" ", L"Data ", false},
        {L"\\\\?\\" + sub_up, L"\\\\?\\" + sub_up, nullptr, false},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep, L"deep", true},
        {L"\\??\\" + deep, L"\\\\?\\" + deep, L"deep", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.value));
        ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", c.value.c_str()));
        EXPECT_EQ(data_dir().native(), c.used);
        EXPECT_EQ(GetFileAttributesW(c.used.c_str()) != INVALID_FILE_ATTRIBUTES, c.made != nullptr);
        if (c.made != nullptr) {
            EXPECT_TRUE(listed(c.made)) << "made under its own name";
        }
        const std::string id = instance_name();
        if (c.deep) {
            // However long, one folder: its plain spelling gets its name too.
            EXPECT_EQ(id, instance_name_for_folder(canonical_folder_text(deep)));
        } else if (c.made == nullptr || !under_wine()) {
            // Wine's final path of a folder drops the trailing dots and blanks of its name: there
            // "Data." shares the name of "Data", and a copy on one refuses one on the other.
            EXPECT_NE(id, data_id);
        }
    }
    EXPECT_FALSE(listed(L"Data")) << "the plain spelling's folder is never made";
    // Gone before the scratch folder, whose removal by plain names would miss them; each is empty,
    // and the long one is taken down from its end.
    for (const std::wstring& made : {L"\\\\?\\" + data + L".", L"\\\\?\\" + data + L" "}) {
        EXPECT_TRUE(RemoveDirectoryW(made.c_str())) << wide_to_utf8(made);
    }
    for (std::wstring path = L"\\\\?\\" + deep; path.size() > 4 + scratch_.native().size();
         path.resize(path.rfind(L'\\'))) {
        EXPECT_TRUE(RemoveDirectoryW(path.c_str())) << wide_to_utf8(path);
    }
}

TEST_F(FoldersTest, TemporaryFolderEndsWithASeparatorAndJoinsWithoutADoubleOne) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", in_scratch({}).c_str()));
    const std::wstring temp = user_temp_folder().native();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), L'\\');
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", nullptr));
    ASSERT_TRUE(SetEnvironmentVariableW(L"CLIPBOARD_MANAGER_DATA_DIR", nullptr));
    EXPECT_EQ(data_dir().native(), temp + L"Tavrin\\Clipboard Manager");
}

TEST_F(FoldersTest, LogLineSharesTheFileWithReadersWritersAndDeleters) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    log_line("updates.log", "first");
    const auto file = in_scratch({"cache", "Logs", "updates.log"});

    // Another holder (a log viewer, a second copy) keeps the file open for everything.
    HANDLE other = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    log_line("updates.log", "second");
    CloseHandle(other);

    const std::string content = read(file);
    ASSERT_EQ(content.size(), 20u + 6 + 20 + 7) << content;
    EXPECT_EQ(content.substr(20, 6), "first\n");
    EXPECT_EQ(content.substr(46), "second\n");
}

TEST_F(FoldersTest, LogLineIsQuietWhenTheFileIsLocked) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    log_line("app.log", "kept");
    const auto file = in_scratch({"cache", "Logs", "app.log"});
    HANDLE exclusive =
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    log_line("app.log", "lost");
    CloseHandle(exclusive);
    EXPECT_EQ(read(file).substr(20), "kept\n");
}

// A log whose name is a link, to a user's document or leading nowhere, is not the program's: no
// line is written to it, it is not moved aside into Logs however large it is, nothing is made where
// the link leads, and the start can say which ones are passed by. (Under Wine a host link to a file
// reads as a plain file.)
TEST_F(FoldersTest, ALogThatIsALinkIsNeitherWrittenNorMovedAside) {
    const std::filesystem::path logs = in_scratch({kNonAsciiFolder, "Logs"});
    const std::filesystem::path documents = in_scratch({"Documents"});
    const std::string report(300, 'r');  // past the limit below: a log of ours would be moved aside
    write_file(documents / "report.docx", report);
    std::filesystem::create_directories(logs);
    ScopedLinks links;
    if (!links.make(logs / "app.log", documents / "report.docx")) GTEST_SKIP() << "no symbolic links here";
    // A link that leads nowhere: made to a file that then goes.
    write_file(documents / "missing.txt", "gone");
    ASSERT_TRUE(links.make(logs / "updates.log", documents / "missing.txt"));
    std::filesystem::remove(documents / "missing.txt");

    for (const char* name : {"app.log", "updates.log"}) {
        const std::filesystem::path log = logs / name;
        EXPECT_FALSE(append_to_file(log, "a line\n", 100)) << name;
        EXPECT_FALSE(path_exists(older_log_path(log))) << name;
    }
    EXPECT_EQ(read(documents / "report.docx"), report);
    EXPECT_FALSE(path_exists(documents / "missing.txt")) << "nothing is made where a link leads";
    // Under Wine a host link that leads nowhere looks missing to the system: only Windows tells it.
    const std::vector<std::string> left = logs_left_alone(logs);
    const std::vector<std::string> expected =
        under_wine() ? std::vector<std::string>{"app.log"} : std::vector<std::string>{"app.log", "updates.log"};
    EXPECT_EQ(left, expected);
    const std::string told = logs_left_alone_text(left, path_to_utf8(logs));
    EXPECT_TRUE(told.starts_with("app.log in " + path_to_utf8(logs) + " is a link or a file with another name too"))
        << told;

    // Once the user removed them, the program's own logs are made and written as before.
    for (const char* name : {"app.log", "updates.log"}) ASSERT_TRUE(remove_symlink((logs / name).native()));
    EXPECT_TRUE(append_to_file(logs / "app.log", "a line\n", 100));
    EXPECT_EQ(read(logs / "app.log"), "a line\n");
    EXPECT_TRUE(logs_left_alone(logs).empty());
    EXPECT_EQ(read(documents / "report.docx"), report);
}

}  // namespace
}  // namespace tavrin::testing
