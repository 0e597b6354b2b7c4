/*
 * Checks that remove_folder_contents empties a folder, keeps the folder itself and removes links
 * without going through them. Each test builds its entries under updates_, while outside_ holds
 * the files that links lead to and that must survive. The returned FolderCleanup is compared as a
 * pair: entries removed, then entries that failed. Links that a test makes go into links_, which
 * TearDown works off before it deletes the tree. Tests that need links skip themselves where none
 * can be made.
 */
#include "platform/sys/folder_cleanup.hpp"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/handles_win.hpp"
#include "base/text.hpp"
#include "support/links_win.hpp"

namespace tavrin::testing {
namespace {

// The mount-point form of REPARSE_DATA_BUFFER (user-mode headers don't declare it).
struct MountPointBuffer {
    // The first three fields are an 8-byte header, and data_length counts only what follows it.
    // Offsets and lengths are in bytes, with the offsets counted from the start of path.
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
    wchar_t path[1024];
};

// Makes `link` (an existing empty folder) a junction to `target` (a full path).
bool make_junction(const std::wstring& link, const std::wstring& target) {
    const std::wstring substitute = L"\\??\\" + target;
    // The zeros supply the terminator after each name. Both names and terminators must fit in
    // path: 2 * target + 6 characters, at most 1024.
    MountPointBuffer buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substitute_offset = 0;
    buffer.substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    buffer.print_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
    buffer.print_length = static_cast<WORD>(target.size() * sizeof(wchar_t));
    substitute.copy(buffer.path, substitute.size());
    target.copy(buffer.path + substitute.size() + 1, target.size());
    // The 8 here is the four offset and length fields. For a target of 10 characters the
    // substitute has 14, so print_offset is 30, print_length 20 and data_length 8 + 30 + 20 + 2 =
    // 60; the call below passes 68, header included.
    buffer.data_length = static_cast<WORD>(8 + buffer.print_offset + buffer.print_length + sizeof(wchar_t));
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OPEN_REPARSE_POINT opens
    // the folder itself rather than anything it leads to.
    KernelHandle handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return false;
    DWORD returned = 0;
    return DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, &buffer, 8 + buffer.data_length, nullptr, 0,
                           &returned, nullptr) != 0;
}

bool is_reparse_point(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// For a link this asks about the link itself, but a path that continues below a link is looked up
// in its target.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A scratch folder with an "Updates" folder to empty and an "Outside" folder that links point to.
class FolderCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
        scratch_ = std::wstring(temp) + L"tavrin-cleanup-" + std::to_wstring(std::random_device{}());
        updates_ = scratch_ + L"\\Updates";
        outside_ = scratch_ + L"\\Outside here";
        // Parents come before children, as CreateDirectoryW makes only the last level of a path.
        for (const auto& dir : {scratch_, updates_, outside_, outside_ + L"\\sub"}) {
            ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr)) << wide_to_utf8(dir);
        }
        write(outside_ + L"\\keep.txt", "keep");
        write(outside_ + L"\\sub\\keep2.txt", "keep too");
    }
    void TearDown() override {
        // Links first, so that removing the scratch tree never reaches through one.
        bool links_left = false;
        // The removal stands first in the expression, so one failure doesn't keep the remaining
        // links from being tried.
        for (const auto& link : links_) links_left = !remove_symlink(link) || links_left;
        // Never clear the scratch tree through a link that is still there.
        if (links_left) return;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(scratch_), ignored);
    }

    static void write(const std::wstring& path, const char* text) {
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        out << text;
        // A failed ASSERT marks the test as failed but only leaves this function; the calling test
        // goes on.
        ASSERT_TRUE(out.good()) << wide_to_utf8(path);
    }

    void expect_outside_untouched() const {
        EXPECT_TRUE(exists(outside_ + L"\\keep.txt"));
        EXPECT_TRUE(exists(outside_ + L"\\sub\\keep2.txt"));
        EXPECT_TRUE(exists(outside_ + L"\\sub"));
    }

    static bool is_empty_folder(const std::wstring& path) {
        std::error_code ec;
        // An error in either call gives false, so a missing folder doesn't pass as an empty one.
        return std::filesystem::is_directory(path, ec) && std::filesystem::is_empty(path, ec);
    }

    std::wstring scratch_;
    std::wstring updates_;
    std::wstring outside_;
    // Add a link right after making it, before an ASSERT can leave the test, or TearDown won't
    // know of it.
    std::vector<std::wstring> links_;
};

TEST_F(FolderCleanupTest, TreeWithNonAsciiNamesIsEmptiedAndTheFolderKept) {
    const std::wstring named = updates_ + L"\\\u00DCn\u00EFc\u00F8d\u00E9-\u6570\u636E";
    ASSERT_TRUE(CreateDirectoryW(named.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((named + L"\\deeper").c_str(), nullptr));
    write(named + L"\\inner \U0001F600.txt", "a");
    write(named + L"\\deeper\\x.txt", "b");
    write(updates_ + L"\\Tavrin Clipboard Manager.exe", "staged");

    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(updates_));
    // The five are the named folder, the folder in it, their two text files and the exe. The
    // emptied folder itself isn't counted.
    EXPECT_EQ(tally, (FolderCleanup{5, 0}));
    EXPECT_TRUE(is_empty_folder(updates_));
}

TEST_F(FolderCleanupTest, SymbolicLinksAreRemovedAsLinksNotFollowed) {
    const std::wstring dir_link = updates_ + L"\\dir link";
    const std::wstring file_link = updates_ + L"\\file link.txt";
    if (!make_symlink(dir_link, outside_, true)) GTEST_SKIP() << "symbolic links can't be made here";
    links_.push_back(dir_link);
    ASSERT_TRUE(make_symlink(file_link, outside_ + L"\\keep.txt", false));
    links_.push_back(file_link);
    ASSERT_TRUE(is_reparse_point(dir_link));
    ASSERT_TRUE(exists(dir_link + L"\\sub\\keep2.txt"));  // the link leads outside
    write(updates_ + L"\\plain.txt", "x");

    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(updates_));
    expect_outside_untouched();
    EXPECT_FALSE(exists(updates_ + L"\\plain.txt"));
    if (!under_wine()) {
        // Two links and plain.txt make three; what lies behind the links must not show up in the
        // count.
        EXPECT_EQ(tally, (FolderCleanup{3, 0}));
        EXPECT_TRUE(is_empty_folder(updates_));
    } else {
        // Wine 8 can't remove a Unix link without looking through it: a link to a folder fails to
        // go (the folder behind isn't empty), and one to a file, which reads as a plain file, is
        // refused since it opens as another file. Both stay, and what they lead to too.
        EXPECT_EQ(tally, (FolderCleanup{1, 2}));
        EXPECT_TRUE(is_reparse_point(dir_link));
        EXPECT_TRUE(exists(file_link));
    }
}

TEST_F(FolderCleanupTest, JunctionIsRemovedAsALinkNotFollowed) {
    const std::wstring junction = updates_ + L"\\junction";
    ASSERT_TRUE(CreateDirectoryW(junction.c_str(), nullptr));
    if (!make_junction(junction, outside_)) {
        GTEST_SKIP() << "junctions can't be made here (error " << GetLastError() << "; Wine 8 has none)";
    }
    links_.push_back(junction);
    ASSERT_TRUE(is_reparse_point(junction));
    // Reading through the junction proves that it works; otherwise an untouched outside_ would
    // show nothing.
    ASSERT_TRUE(exists(junction + L"\\keep.txt"));

    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(updates_));
    EXPECT_EQ(tally, (FolderCleanup{1, 0}));
    EXPECT_TRUE(is_empty_folder(updates_));
    expect_outside_untouched();
}

TEST_F(FolderCleanupTest, FolderThatIsItselfALinkIsLeftAlone) {
    const std::wstring link = scratch_ + L"\\Updates link";
    if (!make_symlink(link, outside_, true)) GTEST_SKIP() << "symbolic links can't be made here";
    links_.push_back(link);

    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(link));
    // A start folder that is a link counts as one failure, and nothing behind it is removed.
    EXPECT_EQ(tally, (FolderCleanup{0, 1}));
    expect_outside_untouched();
}

TEST_F(FolderCleanupTest, TreeDeeperThanTheOldPathLimitIsEmptied) {
    std::wstring deep = L"\\\\?\\" + updates_;
    for (int i = 0; i < 12; ++i) {
        deep += L"\\" + std::wstring(30, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << i << " error " << GetLastError();
    }
    ASSERT_GT(deep.size(), 300u);
    {
        // Opened without sharing, so the block must close it before the clean-up or the leaf
        // couldn't go.
        KernelHandle file(CreateFileW((deep + L"\\leaf.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.valid());
    }

    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(updates_));
    // Twelve folders and the leaf. The call got the plain path, so it has to get past the length
    // limit by itself.
    EXPECT_EQ(tally, (FolderCleanup{13, 0}));
    EXPECT_TRUE(is_empty_folder(updates_));
}

TEST_F(FolderCleanupTest, FailuresAreSkippedAndTheRestRemoved) {
    ASSERT_TRUE(CreateDirectoryW((updates_ + L"\\sub").c_str(), nullptr));
    write(updates_ + L"\\sub\\locked.txt", "locked");
    write(updates_ + L"\\free.txt", "free");
    // Open without delete sharing: the file can't go, so neither can its folder.
    KernelHandle locked(CreateFileW((updates_ + L"\\sub\\locked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(locked.valid());

    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(updates_));
    // Only free.txt goes; the locked file and the folder that still holds it are the two failures.
    EXPECT_EQ(tally, (FolderCleanup{1, 2}));
    EXPECT_FALSE(exists(updates_ + L"\\free.txt"));
    EXPECT_TRUE(exists(updates_ + L"\\sub\\locked.txt"));

    locked.reset();
    // A later run picks up what an earlier one had to leave: the file, then its folder.
    EXPECT_EQ(remove_folder_contents(std::filesystem::path(updates_)), (FolderCleanup{2, 0}));
    EXPECT_TRUE(is_empty_folder(updates_));
}

TEST_F(FolderCleanupTest, MissingOrEmptyFolderIsNoError) {
    // A missing folder counts as nothing to do, unlike a link in its place, which counts as a
    // failure.
    EXPECT_EQ(remove_folder_contents(std::filesystem::path(scratch_ + L"\\missing")), (FolderCleanup{}));
    EXPECT_EQ(remove_folder_contents(std::filesystem::path(updates_)), (FolderCleanup{}));
    EXPECT_TRUE(is_empty_folder(updates_));
}

TEST_F(FolderCleanupTest, RelativePathIsResolvedFromTheCurrentFolder) {
    write(updates_ + L"\\a.txt", "a");
    wchar_t saved[MAX_PATH + 1] = {};
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, saved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch_.c_str()));
    const FolderCleanup tally = remove_folder_contents(std::filesystem::path(L"Updates"));
    // The current folder belongs to the whole process, so it is put back before any check. Left as
    // it was, it would also keep TearDown from removing scratch_.
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(tally, (FolderCleanup{1, 0}));
    EXPECT_TRUE(is_empty_folder(updates_));
}

}  // namespace
}  // namespace tavrin::testing
