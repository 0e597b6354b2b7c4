// Files another process holds open without sharing for a moment, as an indexer or an antivirus does.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

// Opens the file with share mode 0 on its own thread and keeps it open for `hold`.
class Holder {
public:
    Holder(const std::filesystem::path& path, std::chrono::milliseconds hold) {
        std::promise<bool> opened;
        auto is_open = opened.get_future();
        thread_ = std::thread([path, hold, &opened] {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            opened.set_value(h != INVALID_HANDLE_VALUE);
            if (h == INVALID_HANDLE_VALUE) return;
            std::this_thread::sleep_for(hold);
            CloseHandle(h);
        });
        ok_ = is_open.get();
    }
    ~Holder() { thread_.join(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool ok() const { return ok_; }

private:
    std::thread thread_;
    bool ok_ = false;
};

class FileHoldTest : public ::testing::Test {
protected:
    void SetUp() override { testing::write_file(file_, "old"); }
    static std::string read(const std::filesystem::path& p) { return testing::read_file(p); }
    testing::ScratchDir scratch_{"hold"};
    const std::filesystem::path& dir_ = scratch_.path();
    const std::filesystem::path file_ = dir_ / "history.json";
};

TEST_F(FileHoldTest, ReadWaitsForABriefHold) {
    Holder holder(file_, std::chrono::milliseconds(300));
    ASSERT_TRUE(holder.ok());
    auto bytes = read_file_if_exists(file_);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    ASSERT_TRUE(bytes->has_value());
    EXPECT_EQ(**bytes, "old");
}

TEST_F(FileHoldTest, ReplaceWaitsForABriefHoldOfTheTarget) {
    Holder holder(file_, std::chrono::milliseconds(300));
    ASSERT_TRUE(holder.ok());
    const auto written = write_file_atomic(file_, temp_path_replacing_extension(file_), "new", FlushMode::flush);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read(file_), "new");
}

TEST_F(FileHoldTest, LongHoldFailsWithTheSystemsText) {
    {
        Holder holder(file_, kFileHoldWait * 3);
        ASSERT_TRUE(holder.ok());
        auto bytes = read_file_if_exists(file_);
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error(), os_error_text(ERROR_SHARING_VIOLATION));
        // Windows refuses a move onto a held file as access denied; either way the text is the system's.
        const auto written =
            write_file_atomic(file_, temp_path_replacing_extension(file_), "new", FlushMode::no_flush);
        ASSERT_FALSE(written.ok());
        EXPECT_TRUE(written.error() == os_error_text(ERROR_SHARING_VIOLATION) ||
                    written.error() == os_error_text(ERROR_ACCESS_DENIED))
            << written.error();
    }
    EXPECT_EQ(read(file_), "old");
}

TEST_F(FileHoldTest, ReadOnlyTargetIsARealDenial) {
    ASSERT_TRUE(SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(is_brief_file_hold(ERROR_ACCESS_DENIED, file_));
    SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(is_brief_file_hold(ERROR_ACCESS_DENIED, file_));  // not held by anyone
}

TEST_F(FileHoldTest, FolderInPlaceIsAccessDeniedNotAHold) {
    const auto folder = dir_ / "pinned.json";
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(is_brief_file_hold(ERROR_ACCESS_DENIED, folder));
    EXPECT_FALSE(is_brief_file_hold(ERROR_FILE_NOT_FOUND, file_));
    EXPECT_TRUE(is_brief_file_hold(ERROR_SHARING_VIOLATION, file_));
    auto bytes = read_file_if_exists(folder);
    ASSERT_FALSE(bytes.ok());
    EXPECT_NE(bytes.error().find("(os error 5)"), std::string::npos) << bytes.error();
}

}  // namespace
}  // namespace tavrin
