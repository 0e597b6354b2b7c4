/*
 * Compares windows_version with the kernel's own answer, then changes the registry values behind
 * it to see how missing or odd ones are handled. The first test just reads and runs anywhere. The
 * others use a fixture that saves the values, confirms that the key can be written and restores
 * them afterwards, and that skips the test outside Wine.
 */
#include "platform/sys/windows_version.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sys/registry_win.hpp"
#include "registry_read_win.hpp"
#include "support/links_win.hpp"

namespace tavrin::testing {
namespace {

constexpr const wchar_t* kKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The kernel's own answer, independent of the registry.
OSVERSIONINFOW kernel_version() {
    OSVERSIONINFOW info{};
    // RtlGetVersion expects the structure's size to be filled in before the call.
    info.dwOSVersionInfoSize = sizeof(info);
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // Looked up in ntdll at run time, so no import library is needed. The step through void* makes
    // the change of function type explicit.
    const auto rtl_get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    // If the function isn't found, info stays zeroed and the caller's check for a nonzero build
    // number fails.
    if (rtl_get_version != nullptr) rtl_get_version(&info);
    return info;
}

TEST(WindowsVersionWinTest, BuildMatchesTheKernelAndMajorIsTenOrTheRegistrysValue) {
    const OSVERSIONINFOW kernel = kernel_version();
    ASSERT_NE(kernel.dwBuildNumber, 0u);
    const WindowsVersion version = windows_version();
    EXPECT_EQ(version.build, kernel.dwBuildNumber);
    // Only Windows 10 and later write CurrentMajorVersionNumber; without it the answer is 10.0.
    const auto major = reg_read_dword(HKEY_LOCAL_MACHINE, kKey, L"CurrentMajorVersionNumber");
    // Which expectation holds depends on what this system's registry has, so the test looks for
    // the value itself first.
    if (major) {
        EXPECT_EQ(version.major, kernel.dwMajorVersion);
        EXPECT_EQ(version.minor, kernel.dwMinorVersion);
    } else {
        EXPECT_EQ(version.major, 10u);
        EXPECT_EQ(version.minor, 0u);
    }
}

// Changes the version values for one test and puts them back. Only in Wine's private prefix:
// a real system's version values are never touched, not even by an elevated test run.
class VersionValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves SetUp and the test body doesn't run, but TearDown still does.
        if (!under_wine()) GTEST_SKIP() << "changes HKLM: only in Wine's private prefix";
        major_ = reg_read_dword(HKEY_LOCAL_MACHINE, kKey, L"CurrentMajorVersionNumber");
        minor_ = reg_read_dword(HKEY_LOCAL_MACHINE, kKey, L"CurrentMinorVersionNumber");
        build_ = reg_read_string(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber");
        HKEY key = nullptr;
        // Opening the key with write access is a trial of the rights; nothing is changed yet.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
            GTEST_SKIP() << "HKLM can't be written here";
        }
        RegCloseKey(key);
        // Set last, once the old values are saved and the key has proved writable. TearDown relies
        // on it: after a skip the saved fields may be empty, and restoring from them would delete
        // real values.
        writable_ = true;
    }
    void TearDown() override {
        if (!writable_) return;
        restore_dword(L"CurrentMajorVersionNumber", major_);
        restore_dword(L"CurrentMinorVersionNumber", minor_);
        // None means the value didn't exist before the test, so it is removed rather than written
        // empty.
        if (build_) {
            reg_write_string(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber", *build_);
        } else {
            reg_delete_value(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber");
        }
    }

    // ASSERT_EQ needs a function that returns void, and a failure leaves this helper, not the test
    // that called it.
    static void set_dword(const wchar_t* name, DWORD value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
    }
    static void restore_dword(const wchar_t* name, const std::optional<std::uint32_t>& value) {
        if (value) {
            set_dword(name, *value);
        } else {
            reg_delete_value(HKEY_LOCAL_MACHINE, kKey, name);
        }
    }

private:
    bool writable_ = false;
    std::optional<std::uint32_t> major_;
    std::optional<std::uint32_t> minor_;
    std::optional<std::wstring> build_;
};

TEST_F(VersionValuesTest, ValuesAreReadAsStoredWithTheirFallbacks) {
    set_dword(L"CurrentMajorVersionNumber", 10);
    // A minor of 3 shows that the stored value is read, as the fallback would give 0.
    set_dword(L"CurrentMinorVersionNumber", 3);
    ASSERT_EQ(reg_write_string(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber", L"22631"), ERROR_SUCCESS);
    EXPECT_EQ(windows_version(), (WindowsVersion{10, 3, 22631}));

    // With both values gone the version falls back to 10.0, while the build is still read from its
    // own value.
    reg_delete_value(HKEY_LOCAL_MACHINE, kKey, L"CurrentMajorVersionNumber");
    reg_delete_value(HKEY_LOCAL_MACHINE, kKey, L"CurrentMinorVersionNumber");
    EXPECT_EQ(windows_version(), (WindowsVersion{10, 0, 22631}));

    // Text after the digits makes the whole value invalid; the leading 22631 isn't taken.
    ASSERT_EQ(reg_write_string(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber", L"22631 (beta)"), ERROR_SUCCESS);
    EXPECT_EQ(windows_version().build, 0u);

    // Longer than the 64-byte buffer: unreadable, so 0 rather than a guess from cut text.
    ASSERT_EQ(reg_write_string(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber", std::wstring(40, L'1')),
              ERROR_SUCCESS);
    EXPECT_EQ(windows_version().build, 0u);

    // A number typed as DWORD instead of text counts as missing.
    reg_delete_value(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber");
    set_dword(L"CurrentBuildNumber", 22631);
    EXPECT_EQ(windows_version().build, 0u);
    reg_delete_value(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuildNumber");
}

}  // namespace
}  // namespace tavrin::testing
