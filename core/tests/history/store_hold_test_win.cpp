// history.json held open by another program while the store opens (Windows sharing rules).
#include <windows.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "history/files.hpp"
#include "history/store.hpp"
#include "support/files.hpp"
#include "support/history_items.hpp"
#include "support/item_files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::text_item;
using testing::write_file;

// Opens the file without any sharing, as an editor or a backup program may.
class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path)
        : h_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

class StoreHold : public ::testing::Test {
protected:
    ScratchDir dir{"hold"};
    std::string history_text;

    void SetUp() override {
        write_file(dir / "settings.json", R"({"keep_all": true})");
        std::vector<Item> items;
        for (int i = 0; i < 25; ++i) items.push_back(text_item("item " + std::to_string(i), 100 - i));
        history_text = item_file_text(PinnedFile{1, items});
        write_file(dir / "history.json", history_text);
    }
};

TEST_F(StoreHold, AHeldHistoryFileIsLeftAloneAndNeverSavedOver) {
    HeldFile held(dir / "history.json");
    ASSERT_TRUE(held.held());
    auto store = open_history(dir.utf8());
    held.release();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_EQ(store->history_file, LeftFile::unread);
    ASSERT_EQ(store->open_notes.size(), 1u);
    EXPECT_TRUE(store->open_notes[0].starts_with("history.json in " + dir.utf8() + " couldn't be read: "))
        << store->open_notes[0];
    store->items.insert(store->items.begin(), text_item("new", 200));
    ASSERT_TRUE(request_save(*store, true).ok());
    EXPECT_EQ(read_file(dir / "history.json"), history_text);  // all 25 items still there
}

TEST_F(StoreHold, ItemsCopiedWhileTheFileWasHeldAreSavedOnceItIsLetGo) {
    HeldFile held(dir / "history.json");
    ASSERT_TRUE(held.held());
    auto opened = open_history(dir.utf8());
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    HistoryStore store = std::move(opened).value();
    store.items.insert(store.items.begin(), text_item("copied while held", 200));
    ASSERT_TRUE(request_save(store, false).ok());

    // Still held: a retry doesn't wait for it, changes nothing and says nothing more.
    const auto before = std::chrono::steady_clock::now();
    UnreadRetry retry = retry_unread_files(store);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_TRUE(retry.notes.empty());
    EXPECT_EQ(store.history_file, LeftFile::unread);

    held.release();
    EXPECT_EQ(read_file(dir / "history.json"), history_text);  // not saved over while held
    retry = retry_unread_files(store);
    EXPECT_TRUE(retry.items_changed);
    EXPECT_EQ(retry.notes, std::vector<std::string>{"history.json in " + dir.utf8() +
                                                    " could be read again; 25 items are back in the history"});
    EXPECT_EQ(store.history_file, LeftFile::none);
    auto saved = testing::read_item_file(path_to_utf8(dir / "history.json"));
    ASSERT_TRUE(saved.ok() && saved->has_value());
    ASSERT_EQ((*saved)->items.size(), 26u);
    EXPECT_EQ((*saved)->items.front().text, "copied while held");
}

TEST_F(StoreHold, AHeldSettingsOrPinnedFileDoesNotStopTheOpeningAndIsNeverSavedOver) {
    write_file(dir / "pinned.json", item_file_text(PinnedFile{1, {text_item("pin", 50, true)}}));
    for (const char* name : {"settings.json", "pinned.json"}) {
        SCOPED_TRACE(name);
        const std::string text = read_file(dir / name);
        HeldFile held(dir / name);
        ASSERT_TRUE(held.held());
        auto opened = open_history(dir.utf8());
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        HistoryStore store = std::move(opened).value();
        // The settings file's note is one of its own.
        const std::vector<std::string>& notes =
            std::string_view(name) == "settings.json" ? store.settings_notes : store.open_notes;
        ASSERT_EQ(store.open_notes.size() + store.settings_notes.size(), 1u);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(std::string(name) + " in " + dir.utf8() + " couldn't be read: "), std::string::npos)
            << notes[0];
        // Why, in the system's words: no error number, one full stop.
        EXPECT_EQ(notes[0].find("(os error"), std::string::npos) << notes[0];
        EXPECT_EQ(notes[0].find(".."), std::string::npos) << notes[0];
        // Every item of history.json is there, whatever the settings file holds.
        EXPECT_GE(store.items.size(), 25u);
        store.items.insert(store.items.begin(), text_item("pinned while held", 300, true));
        (void)request_save(store, true);
        Settings change = store.settings;
        change.paused = true;
        (void)apply_settings(store, change);
        held.release();
        EXPECT_EQ(read_file(dir / name), text);
        EXPECT_EQ(read_file(dir / "history.json"), history_text);
    }
}

TEST_F(StoreHold, AHoldOfAMomentIsWaitedOut) {
    HeldFile held(dir / "history.json");
    ASSERT_TRUE(held.held());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        held.release();
    });
    auto store = open_history(dir.utf8());
    releaser.join();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_EQ(store->history_file, LeftFile::none);
    EXPECT_EQ(store->items.size(), 25u);
}

}  // namespace
}  // namespace tavrin
