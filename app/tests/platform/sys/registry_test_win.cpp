/*
 * Writes values below a scratch key in HKEY_CURRENT_USER and reads them back, checking text,
 * stored type and size, and the answers for absent or mistyped values. Strings go in through
 * reg_write_string and come out through the tests' own reg_read_string, which sizes its buffer to
 * the value. The fixture only picks the key's name; the first write in a test creates the key, and
 * TearDown removes it.
 */
#include "platform/sys/registry_win.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "registry_read_win.hpp"

namespace tavrin::testing {
namespace {

// A key of its own under HKCU, removed with everything in it afterwards.
class RegistryTest : public ::testing::Test {
protected:
    // The random number keeps test runs that overlap from sharing a key.
    void SetUp() override { key_ = L"Software\\Tavrin-winsys-test-" + std::to_wstring(std::random_device{}()); }
    // Runs after a failed ASSERT too, so the key doesn't stay behind.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }

    std::wstring key_;
};

TEST_F(RegistryTest, StringRoundTripCreatesTheKeyAndKeepsNonAsciiText) {
    // Mixes quotes, accented and Chinese characters with U+1F600, which takes two UTF-16 units.
    const std::wstring text = L"\"C:\\\u00DCber \u6570\u636E\\x.exe\" --background \U0001F600";
    ASSERT_EQ(reg_write_string(HKEY_CURRENT_USER, key_.c_str(), L"v", text), ERROR_SUCCESS);
    EXPECT_EQ(reg_read_string(HKEY_CURRENT_USER, key_.c_str(), L"v"), text);

    // Stored as REG_SZ with exactly one terminating unit counted.
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports just type and size.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), L"v", RRF_RT_ANY, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The size is in bytes, so a text of n units takes (n + 1) * 2.
    EXPECT_EQ(size, (text.size() + 1) * sizeof(wchar_t));

    // An empty string is still a value: it reads back as empty text, not as none.
    ASSERT_EQ(reg_write_string(HKEY_CURRENT_USER, key_.c_str(), L"v", L""), ERROR_SUCCESS);
    EXPECT_EQ(reg_read_string(HKEY_CURRENT_USER, key_.c_str(), L"v"), std::wstring());
}

TEST_F(RegistryTest, LongStringIsReadWhole) {
    // 5000 units and the terminator make 10002 bytes.
    const std::wstring text(5000, L'\u00E9');
    ASSERT_EQ(reg_write_string(HKEY_CURRENT_USER, key_.c_str(), L"long", text), ERROR_SUCCESS);
    EXPECT_EQ(reg_read_string(HKEY_CURRENT_USER, key_.c_str(), L"long"), text);
}

TEST_F(RegistryTest, ReadsAnswerNoneForMissingOrMistypedValues) {
    const DWORD number = 0xFEEDu;
    // Written through the Windows call directly, as a DWORD is needed to test the mistyped read.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key_.c_str(), L"n", REG_DWORD, &number, sizeof(number)),
              ERROR_SUCCESS);
    ASSERT_EQ(reg_write_string(HKEY_CURRENT_USER, key_.c_str(), L"s", L"12"), ERROR_SUCCESS);

    EXPECT_EQ(reg_read_dword(HKEY_CURRENT_USER, key_.c_str(), L"n"), 0xFEEDu);
    // The stored type decides: the text "12" isn't converted to a number.
    EXPECT_EQ(reg_read_dword(HKEY_CURRENT_USER, key_.c_str(), L"s"), std::nullopt);
    EXPECT_EQ(reg_read_string(HKEY_CURRENT_USER, key_.c_str(), L"n"), std::nullopt);
    EXPECT_EQ(reg_read_dword(HKEY_CURRENT_USER, key_.c_str(), L"missing"), std::nullopt);
    EXPECT_EQ(reg_read_string(HKEY_CURRENT_USER, (key_ + L"\\none").c_str(), L"s"), std::nullopt);
}

TEST_F(RegistryTest, DeletingTwiceSaysTheValueIsGone) {
    ASSERT_EQ(reg_write_string(HKEY_CURRENT_USER, key_.c_str(), L"v", L"x"), ERROR_SUCCESS);
    EXPECT_EQ(reg_delete_value(HKEY_CURRENT_USER, key_.c_str(), L"v"), ERROR_SUCCESS);
    EXPECT_EQ(reg_read_string(HKEY_CURRENT_USER, key_.c_str(), L"v"), std::nullopt);
    // This code sets "already gone" apart from other failures; sign_in_result_ok counts it as done
    // when turning off.
    EXPECT_EQ(reg_delete_value(HKEY_CURRENT_USER, key_.c_str(), L"v"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace tavrin::testing
