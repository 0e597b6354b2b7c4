// The preferences file while another process holds it open without sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "base/env.hpp"
#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/os_error.hpp"
#include "base/text.hpp"
#include "state/prefs/prefs.hpp"
#include "support/app_core.hpp"
#include "support/files.hpp"
#include "support/links_win.hpp"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

// Holds the file open with share mode 0 on its own thread until release() or `hold` passes.
class Holder {
public:
    Holder(const fs::path& path, std::chrono::milliseconds hold) {
        std::promise<bool> opened;
        auto is_open = opened.get_future();
        release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([path, hold, &opened, this] {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            opened.set_value(h != INVALID_HANDLE_VALUE);
            if (h == INVALID_HANDLE_VALUE) return;
            WaitForSingleObject(release_, static_cast<DWORD>(hold.count()));
            CloseHandle(h);
        });
        ok_ = is_open.get();
    }
    ~Holder() {
        release();
        CloseHandle(release_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    void release() {
        SetEvent(release_);
        if (thread_.joinable()) thread_.join();
    }
    bool ok() const { return ok_; }

private:
    HANDLE release_ = nullptr;
    std::thread thread_;
    bool ok_ = false;
};

class PrefsHeldFile : public ::testing::Test {
protected:
    fs::path dir() const { return folders_.data(); }
    fs::path file() const { return dir() / "windows-settings.json"; }
    testing::ScratchAppFolders folders_{"prefs-held"};
    const fs::path& root_ = folders_.root();
};

const char* const kChosen = "{\"version\":1,\"login_set_up\":true,\"quick_paste\":false}";

TEST_F(PrefsHeldFile, BriefHoldIsWaitedOut) {
    std::ofstream(file(), std::ios::binary) << kChosen;
    Holder holder(file(), std::chrono::milliseconds(300));
    ASSERT_TRUE(holder.ok());
    const Prefs p = load_prefs(dir());
    EXPECT_FALSE(p.quick_paste);
    EXPECT_TRUE(p.login_set_up);
}

TEST_F(PrefsHeldFile, FileThatStaysHeldIsNotSavedOverUntilItCanBeMovedAside) {
    std::ofstream(file(), std::ios::binary) << kChosen;
    Holder holder(file(), kFileHoldWait * 30);
    ASSERT_TRUE(holder.ok());
    const PrefsLoad loaded = load_prefs_reporting(dir());
    const Prefs& p = loaded.prefs;
    EXPECT_TRUE(p.login_set_up);  // a file was there: no first run
    EXPECT_TRUE(p.quick_paste);
    const std::string log = read_file(root_ / "cache" / "Logs" / "app.log");
    EXPECT_NE(log.find("(os error 32)"), std::string::npos) << log;
    EXPECT_NE(log.find("won't be saved over"), std::string::npos) << log;
    // The user is told in Windows' words, with the folder, what is in force and what becomes of a change.
    const std::string held = os_error_words(os_error_text(32));
    EXPECT_EQ(loaded.problem, "windows-settings.json couldn't be read (" + held +
                                  "), so every preference is back to its default for now. The file couldn't be moved "
                                  "aside (" + held + "), so it is left as it is in " + path_to_utf8(dir()) +
                                  "; what you change in Settings is saved once it can be moved.");

    auto saved = save_prefs(p, dir());
    EXPECT_FALSE(saved.ok());
    // What the Settings page says of it: the system's words, no error number.
    EXPECT_EQ(saved.error(), "windows-settings.json couldn't be read at start and is kept as it is (" + held + ")");
    holder.release();
    EXPECT_EQ(read_file(file()), kChosen);

    saved = save_prefs(p, dir());
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_file(dir() / "windows-settings.damaged.json"), kChosen);
    EXPECT_EQ(load_prefs(dir()), p);
}

// A windows-settings.json that is a link to a file of the user's, which doesn't read as preferences:
// what it leads to is never moved into the data folder nor written. The link goes aside as a link
// where the system can tell one; otherwise (a host link under Wine) it stays, told, and is never
// saved over.
TEST(PrefsLinks, ADamagedFileThatIsALinkNeverBringsWhatItLeadsToIntoTheDataFolder) {
    testing::ScratchAppFolders folders("prefs-links-\xC3\xA9t\xC3\xA9");
    const fs::path data = folders.root() / path_from_utf8("Donn\xC3\xA9" "es");
    const fs::path document = folders.root() / "Documents" / "notes.txt";
    testing::write_file(document, "the user's notes");
    fs::create_directories(data);
    testing::ScopedLinks links;
    if (!links.make(data / "windows-settings.json", document)) GTEST_SKIP() << "no symbolic links here";
    const PrefsLoad loaded = load_prefs_reporting(data);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(read_file(document), "the user's notes");
    const std::optional<EntryKind> aside = entry_kind(data / "windows-settings.damaged.json");
    EXPECT_TRUE(!aside || aside == EntryKind::link) << "what the link led to is in the data folder";
    if (!aside) {
        EXPECT_NE(loaded.problem->find(std::string(kLeadsElsewhereText)), std::string::npos) << *loaded.problem;
        EXPECT_FALSE(save_prefs(loaded.prefs, data).ok()) << "never saved over";
    } else {
        testing::remove_symlink((data / "windows-settings.damaged.json").native());
    }
    EXPECT_EQ(read_file(document), "the user's notes");
}

}  // namespace
}  // namespace tavrin
