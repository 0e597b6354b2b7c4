/*
 * Checks how log_line behaves while another handle holds the same file. Both tests point the cache
 * folder into the scratch tree, let a first log_line create the file, reopen it with a chosen
 * share mode, log again and read the file once that handle is closed.
 */
#include "platform/folders/log_line.hpp"

#include <windows.h>

#include "folders_fixture.hpp"

namespace tavrin::testing {
namespace {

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
    // Each entry is a 20-byte prefix, the text and a newline, so the second text starts at 20 + 6
    // + 20 = 46.
    ASSERT_EQ(content.size(), 20u + 6 + 20 + 7) << content;
    EXPECT_EQ(content.substr(20, 6), "first\n");
    EXPECT_EQ(content.substr(46), "second\n");
}

TEST_F(FoldersTest, LogLineIsQuietWhenTheFileIsLocked) {
    set_env_var("CLIPBOARD_MANAGER_CACHE_DIR", path_to_utf8(in_scratch({"cache"})));
    log_line("app.log", "kept");
    const auto file = in_scratch({"cache", "Logs", "app.log"});
    // Share mode 0 refuses any other open while this handle lives, so it must be closed before the
    // file is read.
    HANDLE exclusive =
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    log_line("app.log", "lost");
    CloseHandle(exclusive);
    EXPECT_EQ(read(file).substr(20), "kept\n");
}

}  // namespace
}  // namespace tavrin::testing
