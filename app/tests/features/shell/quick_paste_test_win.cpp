// Quick paste on the Windows clipboard: the shortcut puts the n-th history item on the clipboard
// and types Ctrl+V into the window that was in front, here Notepad's edit control.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_texts.hpp"
#include "features/shell/shell_thread.hpp"
#include "support/shell_fixture_win.hpp"

namespace tavrin::testing {
namespace {

// Two copies on the Windows clipboard, "older words" then "newer words", each recorded.
class QuickPaste : public ShellThread {
protected:
    bool copy_older_then_newer() {
        put_text_on_clipboard(L"older words");
        if (!wait_until([&] { return items().size() == 1; })) return false;
        put_text_on_clipboard(L"newer words");
        return wait_until([&] { return items().size() == 2; });
    }
};

TEST_F(QuickPaste, QuickPasteTypesTheItemIntoTheWindowInFront) {
    start(Engine::Windows);
    ASSERT_TRUE(engine_request(core_->engine, "watch.start", json::Value::object()).ok());
    // Two copies: item 1 is the newer one and stays on the clipboard, item 2 has to be put back.
    ASSERT_TRUE(copy_older_then_newer());
    ASSERT_EQ(items()[1].preview, "older words");

    Notepad notepad;
    ASSERT_NE(notepad.edit(), nullptr);
    ASSERT_TRUE(notepad.to_front());
    ASSERT_EQ(text_of(notepad.edit()), L"");

    PostMessageW(shell_, WM_HOTKEY, kQuickPasteFirstId + 1, 0);
    EXPECT_TRUE(wait_until([&] { return text_of(notepad.edit()) == L"older words"; }, std::chrono::seconds(10)))
        << wide_to_utf8(text_of(notepad.edit()));
    // The pasted item moved to the front of the history.
    EXPECT_TRUE(wait_until([&] { return !items().empty() && items()[0].preview == "older words"; }));
}

// Quick paste 1 and then 2 with the modifiers still held: the first paste waits for the keys to
// come up before it types Ctrl+V, and the second must not put its item on the clipboard meanwhile.
TEST_F(QuickPaste, PastesAskedForInARowPasteEachItemInTurn) {
    start(Engine::Windows);
    ASSERT_TRUE(engine_request(core_->engine, "watch.start", json::Value::object()).ok());
    ASSERT_TRUE(copy_older_then_newer());
    const std::string older = items()[1].id;
    const std::string newer = items()[0].id;

    Notepad notepad;
    ASSERT_NE(notepad.edit(), nullptr);
    ASSERT_TRUE(notepad.to_front());
    HeldKey shift(VK_LSHIFT);
    ASSERT_TRUE(wait_until([] { return (GetAsyncKeyState(VK_LSHIFT) & 0x8000) != 0; }));
    start_paste(core_, older, false, notepad.window(), true);
    start_paste(core_, newer, false, notepad.window(), true);
    // The first paste has put its item on the clipboard and waits for Shift to come up.
    ASSERT_TRUE(wait_until([&] { return items()[0].id == older; }));
    shift.release();
    EXPECT_TRUE(wait_until([&] { return text_of(notepad.edit()) == L"older wordsnewer words"; },
                           std::chrono::seconds(10)))
        << wide_to_utf8(text_of(notepad.edit()));
}

// A paste that can't happen says so: the item is on the clipboard, and the user is to press Ctrl+V.
// A window that can't be brought to the front is here a child window, which never is the
// foreground window: Ctrl+V would go to the window in front instead.
TEST_F(ShellThread, APasteThatCantHappenSaysSoAndTypesNothing) {
    start(Engine::Fixture);
    copy_fixture_text("history words");
    Notepad in_front;
    Notepad behind;
    ASSERT_NE(in_front.edit(), nullptr);
    ASSERT_NE(behind.edit(), nullptr);
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    struct Case {
        const char* name;
        HWND target;
        const char* log;
    };
    const Case cases[] = {
        {"no window", nullptr, "couldn't paste: no window to paste into"},
        {"a window that went", gone, "couldn't paste: the window to paste into is gone"},
        {"a window of ours", shell_, "couldn't paste: the window to paste into is ours"},
        {"a window that stays behind", behind.edit(), "couldn't paste: the window to paste into didn't come to the front"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(in_front.to_front());
        start_paste(core_, items().front().id, false, c.target, true);
        const auto error = next_event<ui_event::Error>(std::chrono::seconds(10));
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->text, kNotPasted) << c.name;
        EXPECT_NE(app_log().find(c.log), std::string::npos) << c.name << "\n" << app_log();
    }
    // Each paste had ended with its report: had one typed Ctrl+V, the text would be here.
    EXPECT_EQ(text_of(in_front.edit()), L"");
    EXPECT_EQ(text_of(behind.edit()), L"");
}

}  // namespace
}  // namespace tavrin::testing
