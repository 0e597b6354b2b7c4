// The version resource of a staged program, read with the system's version functions.
#include <gtest/gtest.h>

#include <windows.h>

#include "features/updater/download_check.hpp"
#include "platform/sys/sign_in.hpp"

namespace tavrin {
namespace {

TEST(ReadFileVersion, NothingWithoutAResourceOrAFile) {
    const auto self = program_path();
    ASSERT_TRUE(self);
    // The test program carries no version resource.
    EXPECT_EQ(read_file_version(*self), std::nullopt);
    EXPECT_EQ(read_file_version(self->parent_path() / L"no such program.exe"), std::nullopt);
}

}  // namespace
}  // namespace tavrin
