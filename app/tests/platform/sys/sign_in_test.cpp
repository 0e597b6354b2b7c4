#include "platform/sys/sign_in.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavrin::testing {
namespace {

// Answers like GetModuleFileNameW for a path of `path` units: the whole text when it fits,
// else as much as fits and the full capacity.
struct FakeModuleName {
    std::wstring path;
    std::vector<std::uint32_t> capacities;  // every buffer size asked with

    std::uint32_t operator()(wchar_t* buffer, std::uint32_t capacity) {
        capacities.push_back(capacity);
        const std::size_t n = std::min<std::size_t>(path.size(), capacity);
        std::copy_n(path.begin(), n, buffer);
        if (n < capacity) buffer[n] = L'\0';
        return static_cast<std::uint32_t>(n);
    }
};

Result<std::wstring, std::uint32_t> read_with(FakeModuleName& fake, std::uint32_t error = 0) {
    GrowingRead read;
    read.fill = [&fake](wchar_t* b, std::uint32_t c) { return fake(b, c); };
    read.last_error = [error] { return error; };
    return read_growing_text(read);
}

TEST(ProgramPathTest, ShortPathNeedsOneCall) {
    FakeModuleName fake{L"C:\\Program Files\\Tavrin\\Tavrin Clipboard Manager.exe", {}};
    const auto text = read_with(fake);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, fake.path);
    EXPECT_EQ(fake.capacities, (std::vector<std::uint32_t>{260}));
}

TEST(ProgramPathTest, LongPathGrowsTheBufferUntilTheWholeTextFits) {
    // Lengths around the buffer sizes: exactly filling a buffer means "cut", one less is whole.
    for (const std::size_t length : {259u, 260u, 261u, 519u, 520u, 1000u, 32767u}) {
        FakeModuleName fake{L"\\\\?\\C:\\" + std::wstring(length - 7, L'x'), {}};
        const auto text = read_with(fake);
        ASSERT_TRUE(text.ok()) << length;
        EXPECT_EQ(*text, fake.path) << length;
        EXPECT_GT(fake.capacities.back(), length) << length;
    }
}

TEST(ProgramPathTest, TooLongOrFailingCallIsAnError) {
    FakeModuleName too_long{std::wstring(kLongestPathUnits, L'x'), {}};
    const auto cut = read_with(too_long);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), 122u);
    EXPECT_EQ(too_long.capacities.back(), kLongestPathUnits);

    FakeModuleName failing{L"", {}};
    const auto failed = read_with(failing, 5);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), 5u);

    // A failure without a code still reads as one, never as success or "error 0".
    FakeModuleName silent{L"", {}};
    const auto unknown = read_with(silent, 0);
    ASSERT_FALSE(unknown.ok());
    EXPECT_NE(unknown.error(), 0u);
}

}  // namespace
}  // namespace tavrin::testing
