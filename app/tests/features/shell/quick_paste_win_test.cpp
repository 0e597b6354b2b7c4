// Quick paste on the Windows clipboard: the shortcut puts the n-th history item on the clipboard
// and types Ctrl+V into the window that was in front, here Notepad's edit control.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shell_texts.hpp"
#include "support/shell_fixture_win.hpp"

namespace tavrin::testing {
namespace {

TEST_F(ShellThread, QuickPasteTypesTheItemIntoTheWindowInFront) {
    start(Engine::Windows);
    ASSERT_TRUE(engine_request(core_->engine, "watch.start", json::Value::object()).ok());
    // Two copies: item 1 is the newer one and stays on the clipboard, item 2 has to be put back.
    put_text_on_clipboard(L"older words");
    ASSERT_TRUE(wait_until([&] { return items().size() == 1; }));
    put_text_on_clipboard(L"newer words");
    ASSERT_TRUE(wait_until([&] { return items().size() == 2; }));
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

// A paste target that can't be brought to the front (here a child window, which never is the
// foreground window): Ctrl+V would go to the window in front, so nothing is pasted and the GUI hears why.
TEST_F(ShellThread, PasteIntoAWindowThatStaysBehindPastesNothing) {
    start(Engine::Fixture);
    copy_fixture_text("history words");
    put_text_on_clipboard(L"clipboard words");
    Notepad in_front;
    Notepad target;
    ASSERT_NE(in_front.edit(), nullptr);
    ASSERT_NE(target.edit(), nullptr);
    ASSERT_TRUE(in_front.to_front());

    start_paste(core_, items().front().id, false, target.edit(), true);
    const auto error = next_event<ui_event::Error>(std::chrono::seconds(10));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text, kPasteTargetNotInFront);
    // The paste thread has ended with the report: had it typed Ctrl+V, the text would be here.
    EXPECT_EQ(text_of(in_front.edit()), L"");
    EXPECT_EQ(text_of(target.edit()), L"");
}

}  // namespace
}  // namespace tavrin::testing
