// history.json held open by another program while the store opens (Windows sharing rules).
#include <windows.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "history/files.hpp"
#include "history/store.hpp"
#include "history_test_support.hpp"

namespace tavrin {
namespace {

using testing::read_text;
using testing::ScratchDir;
using testing::text_item;
using testing::write_text;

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
        write_text(dir / "settings.json", R"({"keep_all": true})");
        std::vector<Item> items;
        for (int i = 0; i < 25; ++i) items.push_back(text_item("item " + std::to_string(i), 100 - i));
        history_text = item_file_text(PinnedFile{1, items});
        write_text(dir / "history.json", history_text);
    }
};

TEST_F(StoreHold, AHeldHistoryFileIsLeftAloneAndNeverSavedOver) {
    HeldFile held(dir / "history.json");
    ASSERT_TRUE(held.held());
    auto store = open_history(dir.utf8());
    held.release();
    ASSERT_TRUE(store.ok()) << store.error().message;
    EXPECT_TRUE(store->history_file_unread);
    ASSERT_EQ(store->open_notes.size(), 1u);
    EXPECT_TRUE(store->open_notes[0].starts_with("history.json couldn't be read: ")) << store->open_notes[0];
    store->items.insert(store->items.begin(), text_item("new", 200));
    ASSERT_TRUE(save_history(*store, true).ok());
    EXPECT_EQ(read_text(dir / "history.json"), history_text);  // all 25 items still there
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
    EXPECT_FALSE(store->history_file_unread);
    EXPECT_EQ(store->items.size(), 25u);
}

}  // namespace
}  // namespace tavrin
