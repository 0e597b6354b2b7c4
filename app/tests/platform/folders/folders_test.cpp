#include "platform/folders/folders.hpp"

#include <cctype>
#include <map>
#include <thread>
#include <vector>

#include "folders_fixture.hpp"

namespace tavrin::testing {
namespace {

std::filesystem::path tavrin_folder(const std::filesystem::path& base) {
    return join_path(join_path(base, "Tavrin"), "Clipboard Manager");
}

#ifdef _WIN32
constexpr const char* kTempVar = "TMP";
#else
constexpr const char* kTempVar = "TMPDIR";
#endif

TEST_F(FoldersTest, AppDirChoosesOverrideThenBaseThenTemporaryFolder) {
    const std::string over = path_to_utf8(in_scratch({"over"}));
    const std::string base = path_to_utf8(in_scratch({"base"}));
    set_env_var(kTempVar, path_to_utf8(in_scratch({"temp"})));
    const struct {
        const char* name;
        std::optional<std::string> override_value;
        std::optional<std::string> base_value;
        std::filesystem::path expected;
    } cases[] = {
        {"override wins", over, base, path_from_utf8(over)},
        {"relative override is made absolute", std::string("abc"), base, in_scratch({"abc"})},
        {"empty override counts as unset", std::string(""), base, tavrin_folder(path_from_utf8(base))},
        {"empty base gives a relative folder", std::nullopt, std::string(""), tavrin_folder({})},
        {"unset base gives the temporary folder", std::nullopt, std::nullopt, tavrin_folder(user_temp_folder())},
        {"empty override and unset base", std::string(""), std::nullopt, tavrin_folder(user_temp_folder())},
    };
    for (const auto& c : cases) {
        ScopedEnvVar o("TAVRIN_TEST_OVERRIDE", c.override_value);
        ScopedEnvVar b("TAVRIN_TEST_BASE", c.base_value);
        EXPECT_EQ(app_dir("TAVRIN_TEST_OVERRIDE", "TAVRIN_TEST_BASE").native(), c.expected.native()) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(over));
    EXPECT_FALSE(std::filesystem::exists(base));
    EXPECT_EQ(tavrin_folder({}), path_from_utf8("Tavrin") / path_from_utf8("Clipboard Manager"));
}

TEST_F(FoldersTest, TemporaryFolderIsTheSystemsOne) {
    set_env_var(kTempVar, path_to_utf8(scratch_));
    // Windows reports it with a trailing separator.
    const NativeString temp = user_temp_folder().native();
    const NativeString expected = scratch_.native();
    ASSERT_GE(temp.size(), expected.size());
    EXPECT_EQ(temp.substr(0, expected.size()), expected);
    EXPECT_LE(temp.size() - expected.size(), 1u);
}

TEST_F(FoldersTest, EmptyDataDirVariableMeansTheDefaultFolderAndPlainInstanceId) {
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", "");
    set_env_var("APPDATA", path_to_utf8(in_scratch({"roaming"})));
    const auto expected = tavrin_folder(in_scratch({"roaming"}));
    EXPECT_EQ(data_dir(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(instance_name(), "Tavrin.ClipboardManager");
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", std::nullopt);
    EXPECT_EQ(instance_name(), "Tavrin.ClipboardManager");
}

TEST_F(FoldersTest, RelativeDataDirIsCreatedInTheWorkingFolderAndHashedAsItsFullPath) {
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", "abc");
    EXPECT_EQ(data_dir().native(), in_scratch({"abc"}).native());
    EXPECT_TRUE(std::filesystem::is_directory(in_scratch({"abc"})));
    EXPECT_EQ(instance_name(), instance_name_for_folder(canonical_folder_text(in_scratch({"abc"}))));
    // The hash itself: FNV-1a of the text's bytes and one 0xFF byte.
    EXPECT_EQ(instance_name_for_folder("abc"), "Tavrin.ClipboardManager.fc182483ee0806dc");
}

// The variables named relative to the folder a copy started in keep naming those folders once that
// copy has made them absolute: for its own later reads, and for a copy that inherits its environment
// and starts in another folder (the new version after an update starts in the program's).
TEST_F(FoldersTest, FolderVariablesMadeAbsoluteAtTheStartNameTheSameFoldersFromElsewhere) {
    std::filesystem::create_directories(in_scratch({"elsewhere"}));
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", kNonAsciiFolder);
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", "cache");
    const std::string id = instance_name();
    make_folder_variables_absolute();
    EXPECT_EQ(env_path("CLIPBOARD_MANAGER_DATA_DIR")->native(), in_scratch({kNonAsciiFolder}).native());
    EXPECT_EQ(env_path("CLIPBOARD_MANAGER_CACHE_DIR")->native(), in_scratch({"cache"}).native());

    std::filesystem::current_path(in_scratch({"elsewhere"}));
    EXPECT_EQ(data_dir().native(), in_scratch({kNonAsciiFolder}).native());
    EXPECT_EQ(cache_subdir("Logs").native(), in_scratch({"cache", "Logs"}).native());
    EXPECT_EQ(instance_name(), id);
    EXPECT_FALSE(std::filesystem::exists(in_scratch({"elsewhere", kNonAsciiFolder})));
    EXPECT_FALSE(std::filesystem::exists(in_scratch({"elsewhere", "cache"})));

    // Made absolute once: a second call changes nothing, and unset or empty variables stay so.
    make_folder_variables_absolute();
    EXPECT_EQ(env_path("CLIPBOARD_MANAGER_DATA_DIR")->native(), in_scratch({kNonAsciiFolder}).native());
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", "");
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", std::nullopt);
    make_folder_variables_absolute();
    EXPECT_EQ(env_var("CLIPBOARD_MANAGER_DATA_DIR"), std::optional<std::string>(""));
    EXPECT_EQ(env_var("CLIPBOARD_MANAGER_CACHE_DIR"), std::nullopt);
}

TEST(PlainLocalForm, TakesOffTheDeviceAndNtPrefixesOfADriveOrAShare) {
    const struct {
        const wchar_t* path;
        const wchar_t* plain;
    } cases[] = {
        {L"\\\\?\\C:\\x", L"C:\\x"},
        {L"\\\\.\\C:\\x", L"C:\\x"},
        {L"\\??\\C:\\x", L"C:\\x"},
        {L"\\??\\d:\\", L"d:\\"},
        {L"//?/c:/x/", L"c:/x/"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"\\??\\unc\\server\\share", L"\\\\server\\share"},
        {L"\\\\.\\Unc\\server\\share", L"\\\\server\\share"},
        // Not a drive's folder nor a share: as given.
        {L"\\\\?\\Volume{0b1f35a2-0000-0000-0000-100000000000}\\x",
         L"\\\\?\\Volume{0b1f35a2-0000-0000-0000-100000000000}\\x"},
        {L"\\\\.\\PhysicalDrive0", L"\\\\.\\PhysicalDrive0"},
        {L"\\\\?\\C:", L"\\\\?\\C:"},
        {L"\\??\\C:", L"\\??\\C:"},
        {L"\\??\\UNC\\", L"\\??\\UNC\\"},
        {L"/?" L"?/C:/x", L"/?" L"?/C:/x"},  // (two literals, or "??/" reads as a trigraph)
        {L"\\\\server\\share", L"\\\\server\\share"},
        {L"C:\\x", L"C:\\x"},
        {L"C:", L"C:"},
        {L"sub", L"sub"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_local_form(c.path), std::wstring(c.plain)) << wide_to_utf8(c.path);
}

TEST_F(FoldersTest, NonAsciiDataDirIsUsedAsGivenAndHashedAsUtf8) {
    const auto folder = in_scratch({kNonAsciiFolder});
    const std::string text = path_to_utf8(folder);
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", text);
    EXPECT_EQ(data_dir(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The folder really has the Unicode name, not a code-page rendering of it.
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_))
        found = found || path_to_utf8(entry.path().filename()) == kNonAsciiFolder;
    EXPECT_TRUE(found);
    const std::string id = instance_name();
    EXPECT_EQ(id, instance_name_for_folder(canonical_folder_text(folder)));
    EXPECT_EQ(id, instance_name());
    EXPECT_EQ(id.size(), std::string("Tavrin.ClipboardManager.").size() + 16);
}

TEST_F(FoldersTest, OneFolderHoweverSpelledGivesOneInstanceId) {
    std::filesystem::create_directories(in_scratch({"sub"}));
    const std::string folder = path_to_utf8(in_scratch({"Data"}));
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    std::vector<std::string> spellings = {
        folder, folder + sep, folder + sep + sep, "Data", "Data" + sep, "." + sep + "Data",
        "Data" + sep + ".", "sub" + sep + ".." + sep + "Data", folder + sep + "." + sep,
    };
#ifdef _WIN32
    std::string lower = folder;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string slashes = folder;
    for (char& c : slashes) c = c == '\\' ? '/' : c;
    spellings.insert(spellings.end(), {lower, lower + "\\", slashes, slashes + "/", "data", "DATA/", "./dAtA"});
#endif
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", folder);
    const std::string id = instance_name();
    for (const std::string& value : spellings) {
        set_env_var("CLIPBOARD_MANAGER_DATA_DIR", value);
        EXPECT_EQ(instance_name(), id) << value;
    }
    // Other folders keep other ids.
    for (const std::string& other : {folder + "2", path_to_utf8(in_scratch({"sub"})), std::string("sub")}) {
        set_env_var("CLIPBOARD_MANAGER_DATA_DIR", other);
        EXPECT_NE(instance_name(), id) << other;
    }
#ifndef _WIN32
    // Names that differ in case are different folders here.
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", path_to_utf8(in_scratch({"data"})));
    EXPECT_NE(instance_name(), id);
#endif
}

TEST_F(FoldersTest, OneFolderReachedThroughALinkGivesOneInstanceId) {
    std::filesystem::create_directories(in_scratch({"Data"}));
    std::filesystem::create_directories(in_scratch({"Other"}));
    std::error_code ec;
    std::filesystem::create_directory_symlink(in_scratch({"Data"}), in_scratch({"Link"}), ec);
    if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
    std::filesystem::create_directory_symlink(in_scratch({"Other"}), in_scratch({"Elsewhere"}), ec);
    ASSERT_FALSE(ec) << ec.message();
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", path_to_utf8(in_scratch({"Data"})));
    const std::string id = instance_name();
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    for (const std::string& value : {path_to_utf8(in_scratch({"Link"})), "Link" + sep, "Link" + sep + "."}) {
        set_env_var("CLIPBOARD_MANAGER_DATA_DIR", value);
        EXPECT_EQ(instance_name(), id) << value;
    }
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", path_to_utf8(in_scratch({"Elsewhere"})));
    EXPECT_NE(instance_name(), id);
}

// The variable naming the default folder, however it spells it or reaches it, gives the plain id a
// copy started without the variable holds: the two never run side by side on one folder.
TEST_F(FoldersTest, TheDefaultFolderNamedByTheVariableHasThePlainInstanceId) {
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    std::error_code ec;
    std::filesystem::create_directory_symlink(in_scratch({"roaming"}), in_scratch({"Link"}), ec);
    const bool links = !ec;
    for (const bool appdata_set : {true, false}) {
        SCOPED_TRACE(appdata_set ? "APPDATA set" : "APPDATA unset");
        set_env_var("APPDATA", appdata_set ? std::optional<std::string>(path_to_utf8(in_scratch({"roaming"})))
                                           : std::nullopt);
        set_env_var(kTempVar, path_to_utf8(in_scratch({"roaming"})));
        set_env_var("CLIPBOARD_MANAGER_DATA_DIR", std::nullopt);
        const std::string folder = path_to_utf8(data_dir());
        ASSERT_EQ(instance_name(), "Tavrin.ClipboardManager");
        std::vector<std::string> spellings = {
            folder, folder + sep, folder + sep + sep, folder + sep + ".",
            "roaming" + sep + "Tavrin" + sep + "Clipboard Manager" + sep,
        };
        if (links) spellings.push_back(path_to_utf8(in_scratch({"Link", "Tavrin", "Clipboard Manager"})));
#ifdef _WIN32
        std::string upper = folder;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        spellings.insert(spellings.end(), {upper, upper + "\\", "ROAMING/tavrin/clipboard manager/"});
#endif
        for (const std::string& value : spellings) {
            set_env_var("CLIPBOARD_MANAGER_DATA_DIR", value);
            EXPECT_EQ(instance_name(), "Tavrin.ClipboardManager") << value;
        }
        // A folder beside it, or inside it, is another.
        for (const std::string& other : {folder + " 2", folder + sep + "Tavrin"}) {
            set_env_var("CLIPBOARD_MANAGER_DATA_DIR", other);
            EXPECT_EQ(instance_name(), instance_name_for_folder(canonical_folder_text(path_from_utf8(other)))) << other;
        }
    }
}

TEST_F(FoldersTest, AppDataEmptyGivesRelativeFolderAndUnsetGivesTemporaryFolder) {
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", std::nullopt);
    set_env_var("APPDATA", "");
    EXPECT_EQ(data_dir().native(), tavrin_folder({}).native());
    EXPECT_TRUE(std::filesystem::is_directory(in_scratch({"Tavrin", "Clipboard Manager"})));

    set_env_var(kTempVar, path_to_utf8(in_scratch({"temp"})));
    set_env_var("APPDATA", std::nullopt);
    const auto dir = data_dir();
    EXPECT_EQ(dir.native(), tavrin_folder(user_temp_folder()).native());
    EXPECT_TRUE(std::filesystem::equivalent(dir, in_scratch({"temp", "Tavrin", "Clipboard Manager"})));
}

TEST_F(FoldersTest, CacheFolderAndSubfoldersAreCreated) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", std::nullopt);
    set_env_var("LOCALAPPDATA", path_to_utf8(in_scratch({"local"})));
    EXPECT_EQ(cache_subdir("Logs"), tavrin_folder(in_scratch({"local"})) / "Logs");
    EXPECT_TRUE(std::filesystem::is_directory(in_scratch({"local", "Tavrin", "Clipboard Manager", "Logs"})));

    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({kNonAsciiFolder, "cache"})));
    EXPECT_EQ(cache_dir(), in_scratch({kNonAsciiFolder, "cache"}));
    EXPECT_EQ(cache_subdir("Captures"), in_scratch({kNonAsciiFolder, "cache", "Captures"}));
    EXPECT_TRUE(std::filesystem::is_directory(in_scratch({kNonAsciiFolder, "cache", "Captures"})));
}

TEST_F(FoldersTest, FoldersThatCannotBeCreatedAreStillReturned) {
    { std::ofstream(in_scratch({"blocker"})) << "a file, not a folder"; }
    const auto data = in_scratch({"blocker", "data"});
    const auto cache = in_scratch({"blocker", "cache"});
    set_env_var("CLIPBOARD_MANAGER_DATA_DIR", path_to_utf8(data));
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(cache));
    EXPECT_EQ(data_dir(), data);
    EXPECT_EQ(cache_dir(), cache);
    EXPECT_EQ(cache_subdir("Logs"), cache / "Logs");
    EXPECT_EQ(instance_name(), instance_name_for_folder(canonical_folder_text(data)));
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST(JoinPath, OneSeparatorBetweenParts) {
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    const std::string s(1, sep);
    const struct {
        std::string base;
        std::string expected;
    } cases[] = {
        {"", "x"},
        {"a", "a" + s + "x"},
        {"a" + s, "a" + s + "x"},
        {"a/", "a/x"},
#ifdef _WIN32
        {"C:", "C:\\x"},
        {"C:\\", "C:\\x"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(path_to_utf8(join_path(path_from_utf8(c.base), "x")), c.expected) << c.base;
    EXPECT_EQ(path_to_utf8(join_path(path_from_utf8("a"), "x y")), "a" + s + "x y");
}

// "YYYY-MM-DD hh:mm:ss " with digits where the digits go.
bool is_stamp(const std::string& s) {
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    if (s.size() != shape.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i]) return false;
    }
    return true;
}

std::vector<std::string> split_lines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = content.find('\n'); lf != std::string::npos; lf = content.find('\n', start)) {
        lines.push_back(content.substr(start, lf - start));
        start = lf + 1;
    }
    EXPECT_EQ(start, content.size()) << "text after the last line feed";
    return lines;
}

TEST(LogTime, FieldsAreZeroPaddedWithAtLeastFourYearDigits) {
    const struct {
        LocalTime time;
        const char* expected;
    } cases[] = {
        {{2026, 12, 10, 9, 5, 3}, "2026-12-10 09:05:03"},
        {{2027, 2, 3, 7, 4, 9}, "2027-02-03 07:04:09"},
        {{2000, 1, 1, 0, 0, 0}, "2000-01-01 00:00:00"},
        {{1999, 12, 31, 23, 59, 59}, "1999-12-31 23:59:59"},
        {{987, 6, 5, 4, 3, 2}, "0987-06-05 04:03:02"},
        {{12345, 1, 2, 3, 4, 5}, "12345-01-02 03:04:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_log_time(c.time), c.expected);
}

TEST(LogTime, LineIsTimeSpaceMessageAndOneLineFeed) {
    const LocalTime t{2027, 2, 3, 7, 4, 9};
    EXPECT_EQ(format_log_line(t, "started 1.0.2"), "2027-02-03 07:04:09 started 1.0.2\n");
    EXPECT_EQ(format_log_line(t, "a\nb\r\nc"), "2027-02-03 07:04:09 a\nb\r\nc\n");
    EXPECT_EQ(format_log_line(t, ""), "2027-02-03 07:04:09 \n");
}

TEST_F(FoldersTest, LogLineAppendsStampedLinesToTheLogsFolder) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({kNonAsciiFolder})));
    const std::string before = format_log_time(local_time_now());
    log_line("app.log", "started 1.0.2");
    log_line("app.log", "two\nlines");
    log_line("capture.log", "saved \xE2\x80\x9C" "Screenshot\xE2\x80\x9D");
    const std::string after = format_log_time(local_time_now());

    const std::string app = read(in_scratch({kNonAsciiFolder, "Logs", "app.log"}));
    ASSERT_EQ(app.size(), 2 * 20 + std::string("started 1.0.2\ntwo\nlines\n").size()) << app;
    EXPECT_EQ(app.find('\r'), std::string::npos);
    const std::string first_stamp = app.substr(0, 20);
    EXPECT_TRUE(is_stamp(first_stamp)) << first_stamp;
    EXPECT_LE(before, first_stamp.substr(0, 19));
    EXPECT_GE(after, first_stamp.substr(0, 19));
    EXPECT_EQ(app.substr(20, 14), "started 1.0.2\n");
    EXPECT_TRUE(is_stamp(app.substr(34, 20))) << app;
    EXPECT_EQ(app.substr(54), "two\nlines\n");

    const std::string capture = read(in_scratch({kNonAsciiFolder, "Logs", "capture.log"}));
    EXPECT_EQ(capture.substr(20), "saved \xE2\x80\x9C" "Screenshot\xE2\x80\x9D\n");
}

TEST_F(FoldersTest, LogLineIsQuietWhenTheFolderCannotBeMade) {
    { std::ofstream(in_scratch({"blocker"})) << "a file, not a folder"; }
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"blocker", "cache"})));
    log_line("app.log", "lost");
    EXPECT_FALSE(std::filesystem::exists(in_scratch({"blocker", "cache"})));
    EXPECT_EQ(read(in_scratch({"blocker"})), "a file, not a folder");

    // A folder where the log file should be: the line is lost, nothing else happens.
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    std::filesystem::create_directories(in_scratch({"cache", "Logs", "app.log"}));
    log_line("app.log", "lost too");
    EXPECT_TRUE(std::filesystem::is_directory(in_scratch({"cache", "Logs", "app.log"})));
}

TEST_F(FoldersTest, ConcurrentWritersNeverInterleaveLines) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    constexpr int kThreads = 8;
    constexpr int kLines = 150;
    // Long lines of varying length make a split write show.
    auto message = [](int thread, int i) {
        return "t" + std::to_string(thread) + " i" + std::to_string(i) + " " +
               std::string(static_cast<std::size_t>((i * 613 + thread * 97) % 5000), static_cast<char>('a' + thread));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &message] {
            for (int i = 0; i < kLines; ++i) log_line("app.log", message(t, i));
        });
    }
    for (auto& thread : threads) thread.join();

    std::map<std::string, int> seen;
    for (const std::string& line : split_lines(read(in_scratch({"cache", "Logs", "app.log"})))) {
        ASSERT_GE(line.size(), 20u);
        ASSERT_TRUE(is_stamp(line.substr(0, 20))) << line.substr(0, 40);
        seen[line.substr(20)]++;
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[message(t, i)], 1) << t << " " << i;
    }
}

TEST_F(FoldersTest, ALogThatReachedItsLimitIsMovedAsideBeforeTheNextLine) {
    const std::filesystem::path log = in_scratch({"app.log"});
    EXPECT_EQ(older_log_path(log), in_scratch({"app.old.log"}));
    struct Step {
        std::string line;
        std::string in_log;    // after the line
        std::string in_older;  // after the line
    };
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c'), d(40, 'd'), e(40, 'e');
    const Step steps[] = {
        {a, a, ""},
        {b, a + b, ""},
        {c, a + b + c, ""},  // 120 bytes: past the limit of 100, kept until the next line
        {d, d, a + b + c},
        {e, d + e, a + b + c},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(append_to_file(log, step.line, 100));
        EXPECT_EQ(read(log), step.in_log);
        EXPECT_EQ(read(in_scratch({"app.old.log"})), step.in_older);
    }
    // The older file is replaced: one is kept.
    for (const std::string& line : {e, e}) ASSERT_TRUE(append_to_file(log, line, 100));
    EXPECT_EQ(read(log), e);
    EXPECT_EQ(read(in_scratch({"app.old.log"})), d + e + e);
}

// A log that is a second name of another file (a hard link to a user's document) is not the
// program's: no line goes into the document, it is not moved aside, and the start can tell it.
TEST_F(FoldersTest, ALogWithAnotherNameIsNeitherWrittenNorMovedAside) {
    const std::filesystem::path logs = in_scratch({kNonAsciiFolder, "Logs"});
    const std::string letter(120, 'l');  // past the limit below: a log of ours would be moved aside
    write_file(in_scratch({"letter.txt"}), letter);
    std::filesystem::create_directories(logs);
    std::error_code ec;
    std::filesystem::create_hard_link(in_scratch({"letter.txt"}), logs / "capture.log", ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    EXPECT_FALSE(append_to_file(logs / "capture.log", "a line\n", 100));
    EXPECT_EQ(read(in_scratch({"letter.txt"})), letter);
    EXPECT_FALSE(std::filesystem::exists(logs / "capture.old.log"));
    EXPECT_EQ(logs_left_alone(logs), std::vector<std::string>{"capture.log"});
    EXPECT_EQ(logs_left_alone_text({"capture.log"}, "L"),
              "capture.log in L is a link or a file with another name too, not a log of the program's own: it is left "
              "as it is, and the program writes nothing to it. Remove it, and the program starts a new log there.");
    std::filesystem::remove(logs / "capture.log");
    EXPECT_TRUE(append_to_file(logs / "capture.log", "a line\n", 100));
    EXPECT_TRUE(logs_left_alone(logs).empty());
    EXPECT_EQ(read(in_scratch({"letter.txt"})), letter);
}

// However the logs came to be other names of a document, they are told in the order of their names.
TEST_F(FoldersTest, LogsLeftAloneAreToldInTheOrderOfTheirNames) {
    const std::filesystem::path logs = in_scratch({"Logs"});
    write_file(in_scratch({"letter.txt"}), "letter");
    std::filesystem::create_directories(logs);
    for (const std::string_view name : {kUpdatesLog, kCaptureLog, kAppLog}) {
        std::error_code ec;
        std::filesystem::create_hard_link(in_scratch({"letter.txt"}), logs / path_from_utf8(name), ec);
        if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    }
    const std::vector<std::string> left = logs_left_alone(logs);
    EXPECT_EQ(left, (std::vector<std::string>{"app.log", "capture.log", "updates.log"}));
    EXPECT_EQ(logs_left_alone_text(left, "L"),
              "app.log, capture.log and updates.log in L are links or files with other names too, not logs of the "
              "program's own: they are left as they are, and the program writes nothing to them. Remove them, and "
              "the program starts new logs there.");
}

TEST_F(FoldersTest, ConcurrentWritersMoveAFullLogAsideOnceAndSplitNoLine) {
    const std::filesystem::path log = in_scratch({"updates.log"});
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    constexpr std::uint64_t kLimit = 50'000;
    auto message = [](int thread, int i) {
        return "t" + std::to_string(thread) + " i" + std::to_string(i) + " " +
               std::string(static_cast<std::size_t>((i * 613 + thread * 97) % 500), static_cast<char>('a' + thread)) +
               "\n";
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) append_to_file(log, message(t, i), kLimit);
        });
    }
    for (auto& thread : threads) thread.join();
    std::map<std::string, int> seen;
    for (const std::filesystem::path& file : {log, older_log_path(log)}) {
        const std::string text = read(file);
        // Past the limit by at most the lines of writers that held the file as it was moved.
        EXPECT_LT(text.size(), kLimit + kThreads * 520);
        for (const std::string& line : split_lines(text)) {
            ASSERT_EQ(line[0], 't') << line.substr(0, 40);
            seen[line]++;
        }
    }
    EXPECT_GT(seen.size(), 0u);
    for (const auto& [line, times] : seen) EXPECT_EQ(times, 1) << line.substr(0, 40);
}

}  // namespace
}  // namespace tavrin::testing
