/*
 * Turns starting at sign-in on and off in the current user's real Run key and reads the registry
 * to see what was stored. The fixture saves the program's own value before a test and restores it
 * afterwards, so the user's setting survives the run. The failure case works on a spare value name
 * through apply_sign_in_value, which takes the program path result as an argument and so can be
 * given an error.
 */
#include "platform/sys/sign_in.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sys/registry_win.hpp"
#include "registry_read_win.hpp"

namespace tavrin::testing {
namespace {

// Owned strings, because the registry functions need the terminated text that c_str() gives.
const std::wstring kRun(kRunKey);
const std::wstring kName(kRunValueName);
const std::wstring kSpareName = L"Tavrin Clipboard Manager (winsys test)";

// The user's Run value as it was before each test, put back afterwards.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before a test writes. None records that the value was absent.
        saved_ = reg_read_string(HKEY_CURRENT_USER, kRun.c_str(), kName.c_str());
        // Clears what an interrupted run may have left, so finding none later proves that nothing
        // was written.
        reg_delete_value(HKEY_CURRENT_USER, kRun.c_str(), kSpareName.c_str());
    }
    void TearDown() override {
        reg_delete_value(HKEY_CURRENT_USER, kRun.c_str(), kSpareName.c_str());
        if (saved_) {
            reg_write_string(HKEY_CURRENT_USER, kRun.c_str(), kName.c_str(), *saved_);
        } else {
            // The value wasn't there before, so restoring means removing it.
            reg_delete_value(HKEY_CURRENT_USER, kRun.c_str(), kName.c_str());
        }
    }

    static std::optional<std::wstring> run_value(const std::wstring& name) {
        return reg_read_string(HKEY_CURRENT_USER, kRun.c_str(), name.c_str());
    }

    static std::wstring own_path() {
        // Room for 32767 units and the terminator. The returned length leaves the terminator out.
        wchar_t buffer[32768] = {};
        const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
        return std::wstring(buffer, n);
    }

private:
    std::optional<std::wstring> saved_;
};

TEST_F(SignInTest, OnWritesTheQuotedProgramPathAndBackgroundAsRegSz) {
    const auto on = set_start_at_sign_in(true);
    ASSERT_TRUE(on.ok()) << on.error();

    // The quotes keep a path with spaces together as one program name.
    const std::wstring expected = L"\"" + own_path() + L"\" --background";
    EXPECT_EQ(run_value(kName), expected);
    DWORD type = 0;
    DWORD size = 0;
    // Without RRF_NOEXPAND a REG_EXPAND_SZ value would be expanded on reading, and the type and
    // size seen would not be those stored.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kRun.c_str(), kName.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                           nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, (expected.size() + 1) * sizeof(wchar_t));

    // Written again over itself, the value stays the same.
    ASSERT_TRUE(set_start_at_sign_in(true).ok());
    EXPECT_EQ(run_value(kName), expected);
}

TEST_F(SignInTest, OffRemovesTheValueAndSucceedsWhenItIsAbsent) {
    ASSERT_TRUE(set_start_at_sign_in(true).ok());
    // Makes sure there is something to remove before turning it off.
    ASSERT_TRUE(run_value(kName).has_value());

    const auto off = set_start_at_sign_in(false);
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_EQ(run_value(kName), std::nullopt);

    // The value is already gone here, and that still counts as success.
    const auto again = set_start_at_sign_in(false);
    EXPECT_TRUE(again.ok()) << again.error();
}

TEST_F(SignInTest, UnknownProgramPathIsReportedAndNothingIsWritten) {
    // An error in place of the path; the test expects the general sentence kSignInNotChanged back,
    // not this number.
    const Result<std::wstring, std::uint32_t> missing = err(std::uint32_t{122});
    const auto on = apply_sign_in_value(true, kSpareName, missing);
    ASSERT_FALSE(on.ok());
    EXPECT_EQ(on.error(), kSignInNotChanged);
    EXPECT_EQ(run_value(kSpareName), std::nullopt);

    // Turning it off needs no program path.
    EXPECT_TRUE(apply_sign_in_value(false, kSpareName, missing).ok());
}

TEST_F(SignInTest, ProgramPathIsTheRunningExecutable) {
    const auto path = program_path();
    ASSERT_TRUE(path.ok()) << path.error();
    // own_path asks Windows with one large buffer, a check on program_path from outside.
    EXPECT_EQ(path->native(), own_path());
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

}  // namespace
}  // namespace tavrin::testing
