#include "platform/sys/explorer.hpp"

#include <gtest/gtest.h>

namespace tavrin::testing {
namespace {

TEST(ExplorerWinTest, FileExplorerIsStartedByItsFullPathInTheWindowsFolder) {
    const auto folder = system_windows_folder();
    ASSERT_TRUE(folder.has_value());
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(*folder, windows);
    EXPECT_NE(GetFileAttributesW(explorer_path_in(*folder).c_str()), INVALID_FILE_ATTRIBUTES);

    // Started with a file whose path holds spaces, the new process runs that very program.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    auto started = start_explorer_selecting(std::filesystem::path(std::wstring(temp) + L"a file with spaces.txt"));
    ASSERT_TRUE(started.has_value());
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const BOOL named = QueryFullProcessImageNameW(started->process.get(), 0, image, &size);
    TerminateProcess(started->process.get(), 0);
    WaitForSingleObject(started->process.get(), 5000);
    ASSERT_TRUE(named);
    // Wine may name its built-in copy in System32 here; both lie in the Windows folder.
    const std::wstring started_image(image);
    EXPECT_EQ(_wcsnicmp(started_image.c_str(), folder->c_str(), folder->size()), 0);
    ASSERT_GE(started_image.size(), 13u);
    EXPECT_EQ(_wcsicmp(started_image.c_str() + started_image.size() - 13, L"\\explorer.exe"), 0);
}

TEST(ExplorerWinTest, PathThatCantBeQuotedStartsNothing) {
    EXPECT_FALSE(start_explorer_selecting(std::filesystem::path(L"C:\\x\" /root,\"C:\\")).has_value());
}

}  // namespace
}  // namespace tavrin::testing
