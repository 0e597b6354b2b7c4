/*
 * Checks the Windows side of the error texts against what the system itself answers. raw_message()
 * fetches a message untouched, so the tests can show that only its final line break is lost,
 * whatever the display language.
 */
#include "base/os_error.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace tavrin {
namespace {

std::wstring raw_message(DWORD code) {
    wchar_t buffer[1024] = {};
    // Without IGNORE_INSERTS, placeholders such as %1 in a message would call for arguments, and
    // none are passed. On failure the count is 0 and the result is an empty string.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                   0, buffer, 1024, nullptr);
    return std::wstring(buffer, n);
}

TEST(OsErrorTextWin, StripsOnlyTheTrailingLineBreak) {
    const std::wstring raw = raw_message(ERROR_ACCESS_DENIED);
    ASSERT_GE(raw.size(), 2u);
    ASSERT_EQ(raw.substr(raw.size() - 2), L"\r\n");
    EXPECT_EQ(os_error_text(ERROR_ACCESS_DENIED), wide_to_utf8(raw.substr(0, raw.size() - 2)) + " (os error 5)");
}

TEST(OsErrorTextWin, LastErrorOfAFailedCall) {
    EXPECT_EQ(GetFileAttributesW(L"Z:\\tavrin-no-such-folder\\no-such-file"), INVALID_FILE_ATTRIBUTES);
    const DWORD code = GetLastError();
    SetLastError(code);
    EXPECT_EQ(last_os_error_text(), os_error_text(static_cast<int>(code)));
    // Only the suffix is checked here, since the calls made in between may have changed the
    // thread's last error.
    EXPECT_NE(last_os_error_text().find(" (os error "), std::string::npos);
}

TEST(HresultTextWin, MessageThenHexInParentheses) {
    const std::string access = system_message(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(access.empty());
    // HRESULT_FROM_WIN32 resolves to the Win32 message even where the table lacks the HRESULT.
    EXPECT_EQ(hresult_text(static_cast<std::int32_t>(0x80070005u)), access + " (0x80070005)");
    const std::string invalid_arg = hresult_text(E_INVALIDARG);
    // The 13 characters are a space, two parentheses and the ten of "0x80070057"; the next check
    // proves that a message stands before them.
    EXPECT_EQ(invalid_arg.substr(invalid_arg.size() - 13), " (0x80070057)");
    EXPECT_GT(invalid_arg.size(), 13u);
    EXPECT_EQ(hresult_text(0), system_message(0) + " (0x00000000)");
}

}  // namespace
}  // namespace tavrin
