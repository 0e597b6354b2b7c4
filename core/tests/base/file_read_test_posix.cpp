// A capped read of a file whose size says nothing of what it holds: it stops past the limit.
#include "base/file_read.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(FileReadPosixTest, ACappedReadStopsPastItsLimitWhateverTheSizeSaid) {
    // A plain file of size 0 that holds a few kilobytes.
    auto read = read_file_capped("/proc/self/maps", 100);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().why, UnreadFile::Why::too_big) << read.error().system_text;
    EXPECT_GT(read.error().size, 100u);
}

}  // namespace
}  // namespace tavrin
