#include "base/handles_win.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace tavrin {
namespace {

bool is_open(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

TEST(KernelHandle, ClosesTheHandleWhenItGoes) {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        KernelHandle event(raw);
        EXPECT_TRUE(event);
        EXPECT_TRUE(is_open(raw));
        KernelHandle moved(std::move(event));
        EXPECT_FALSE(event);
        EXPECT_EQ(moved.get(), raw);
        EXPECT_TRUE(is_open(raw));
    }
    EXPECT_FALSE(is_open(raw));
}

TEST(KernelHandle, NullAndInvalidAreBothEmpty) {
    EXPECT_FALSE(KernelHandle());
    EXPECT_FALSE(KernelHandle(nullptr));
    EXPECT_FALSE(KernelHandle(INVALID_HANDLE_VALUE));
}

TEST(FindHandle, AFailedSearchIsEmpty) {
    WIN32_FIND_DATAW data{};
    FindHandle search(FindFirstFileExW(L"C:\\no such folder here\\*", FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, 0));
    EXPECT_FALSE(search);
    EXPECT_EQ(search.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindHandle().get(), INVALID_HANDLE_VALUE);
}

}  // namespace
}  // namespace tavrin
