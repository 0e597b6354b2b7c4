// The shell thread under Wine: its window, icon, private messages, Clear History and Quit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "base/json.hpp"
#include "base/picture.hpp"
#include "base/text.hpp"
#include "engine/engine.hpp"
#include "features/capture/thumbnail_window.hpp"
#include "features/shell/engine_problems.hpp"
#include "features/shell/shell_ids.hpp"
#include "features/shell/shortcut_recorder_keys.hpp"
#include "list_events.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/dialogs.hpp"
#include "state/engine_client/engine_client.hpp"
#include "state/engine_client/engine_event.hpp"
#include "state/shell_inbox/shell_inbox.hpp"
#include "state/shell_inbox/shell_messages.hpp"
#include "support/dialog_answerer_win.hpp"
#include "support/shell_fixture_win.hpp"

namespace tavrin::testing {
namespace {

UINT msg(ShellMessage m) { return message_id(m); }

// A dialog window of the thread, if any (the confirmation is one).
HWND dialog_of_thread(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND hwnd, LPARAM param) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (std::wstring(name) != L"#32770") return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Shell threads come and go without harm to the process (each one's state goes with its thread).
TEST_F(ShellThread, ManyShellThreadsInOneProcess) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        start(Engine::None);
        stop();
        EXPECT_EQ(exit_code_.exchange(-1), 0);
    }
}

TEST_F(ShellThread, WindowIsFoundByClassAndTitleAndTheIconIsAdded) {
    start(Engine::Fixture);
    const std::wstring title = utf8_to_wide(instance_name());
    EXPECT_EQ(FindWindowW(L"TavrinClipboardManagerShell", title.c_str()), shell_);
    EXPECT_EQ(icon_added_.load(), 1);
    DWORD thread_process = 0;
    GetWindowThreadProcessId(shell_, &thread_process);
    EXPECT_EQ(thread_process, GetCurrentProcessId());
    EXPECT_FALSE(IsWindowVisible(shell_));
    // The default shortcuts were registered and logged before the start report.
    EXPECT_NE(app_log().find(" shortcuts: "), std::string::npos) << app_log();
    EXPECT_TRUE(next_event<ui_event::ShortcutsChanged>());
}

// A notice posted as the shell window closes is never taken (its message goes with the window);
// it must not hold up the shell windows that come after.
TEST_F(ShellThread, ANoticeLeftByAClosedWindowHoldsUpNoLaterShell) {
    start(Engine::None);
    PostMessageW(shell_, WM_CLOSE, 0, 0);
    // Behind the close, while the window is still there:
    const std::uintptr_t left = post_notice(*core_, "left", "left", notice_action::None{});
    stop();
    start(Engine::None);
    sync();
    EXPECT_EQ(exit_code_.load(), 0);
    posted_notices().take(left);
}

// A balloon holds only the beginning of a long text, and the list's line the whole, once: a
// problem's balloon adds nothing to the line, which has it already with its kind; another
// balloon's text goes there as a report.
TEST_F(ShellThread, ABalloonsWholeTextReachesTheListsLineOnce) {
    start(Engine::None);
    ASSERT_EQ(current_view(*core_), View::Hidden);
    const std::string folder = "C:\\Users\\someone\\AppData\\Roaming\\Tavrin Clipboard Manager";
    const std::string note = "Nothing is recorded until you choose Resume Recording on the history list. settings.json "
                             "was damaged and is kept as settings.damaged.json in " +
                             folder + "; meanwhile stand-in settings keep all your items and skip passwords.";
    const std::string unsaved = "A copy is in the history but couldn't be saved: Couldn't write the history files in " +
                                folder + ": There is not enough space on the disk. It is saved with the next copy "
                                         "that can be, or at the quit; until then a quit asks before it ends.";
    const std::string prefs = "windows-settings.json was damaged and is kept as windows-settings.damaged.json in " +
                              folder + ", so every preference is back to its default. Settings shows them; a "
                                       "change there saves them all, and until then the file is not written.";
    const std::string failed = "The recording failed: the video encoder stopped. The part recorded so far is kept in " +
                               folder + "\\Videos\\Recording 2026-01-02 at 10.11.12.mp4, which may not play to its end. "
                                         "Try again with a smaller area, or close other programs first.";
    for (const std::string& text : {note, unsaved, prefs, failed}) ASSERT_TRUE(balloon_text(text).cut) << text;
    int balloons = 0;
    const ProblemNoticePoster poster = notice_poster(notice_action::None{});
    const ProblemNoticePoster counted = [&](const Core& core, std::string_view title, std::string_view text,
                                            NoticeRest rest) {
        ++balloons;
        poster(core, title, text, rest);
    };
    struct Case {
        const char* what;
        std::function<void()> tell;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"why the history settings stand in", [&] { report_engine_problem(*core_, {"settings", note}, counted); },
         {"error " + note + " [settings]"}},
        {"a copy not saved", [&] { report_engine_problem(*core_, {"save", unsaved}, counted); },
         {"lasting save " + unsaved}},
        {"the preferences file", [&] { report_prefs_problem(*core_, prefs, counted); }, {"error " + prefs}},
        {"a balloon of its own", [&] {
             ++balloons;
             post_notice(*core_, "The recording failed", failed, notice_action::None{});
         },
         {"error " + failed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events_.drain();
        balloons = 0;
        c.tell();
        sync();
        EXPECT_EQ(balloons, 1);
        EXPECT_EQ(list_events(events_), c.lines);
    }
}

TEST_F(ShellThread, ForgedPayloadsAreIgnoredAndLeftAlone) {
    start(Engine::None);
    // A record that looks right but was never lent: the shell must neither write nor free it.
    auto forged_write = std::make_unique<ShellClipboardWrite>();
    forged_write->entries.push_back(ClipboardEntry{CF_UNICODETEXT, std::string("f\0\0\0", 4)});
    auto forged_notice = std::make_unique<Notice>(Notice{"forged", "forged", notice_action::None{}});
    auto forged_thumbnail = std::make_unique<FinishedCapture>();
    forged_thumbnail->path = "forged.png";
    const DWORD sequence = GetClipboardSequenceNumber();

    EXPECT_EQ(SendMessageW(shell_, msg(ShellMessage::WriteClipboard), 0,
                           reinterpret_cast<LPARAM>(forged_write.get())),
              0);
    EXPECT_FALSE(forged_write->ok);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    for (LPARAM junk : {LPARAM{1}, LPARAM{0x10}, static_cast<LPARAM>(0xDEADBEEF)}) {
        SendMessageW(shell_, msg(ShellMessage::WriteClipboard), 0, junk);
        PostMessageW(shell_, msg(ShellMessage::ShowNotice), 0, junk);
        PostMessageW(shell_, msg(ShellMessage::ShowThumbnail), 0, junk);
    }
    PostMessageW(shell_, msg(ShellMessage::ShowNotice), 0, reinterpret_cast<LPARAM>(forged_notice.get()));
    PostMessageW(shell_, msg(ShellMessage::ShowThumbnail), 5, reinterpret_cast<LPARAM>(forged_thumbnail.get()));

    sync();  // a genuine notice after them: once it is taken, everything before it was handled
    EXPECT_EQ(SendMessageW(shell_, msg(ShellMessage::HideThumbnail), 0, 0), 0);
    EXPECT_EQ(forged_notice->title, "forged");  // still ours, untouched
    EXPECT_EQ(forged_thumbnail->path, "forged.png");
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);

    // A genuine thumbnail request is taken over and freed.
    EXPECT_TRUE(request_thumbnail(*core_, FinishedCapture{}, 0));
    EXPECT_TRUE(wait_until([] { return posted_thumbnails().pending() == 0; }));
}

TEST_F(ShellThread, ClipboardWritesGoThroughTheShellWindow) {
    start(Engine::None);
    const UINT custom = RegisterClipboardFormatW(L"Tavrin Shell Test");
    const std::u16string text = u"shell \u00e9crit";
    std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
    ASSERT_TRUE(write_clipboard_via_shell(*core_, {ClipboardEntry{CF_UNICODETEXT, bytes}, ClipboardEntry{custom, ""}}));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardOwner(), shell_);
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(data))), L"shell \u00e9crit");
    GlobalUnlock(data);
    const HANDLE empty = GetClipboardData(custom);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalSize(empty), 1u);  // an empty entry is a 1-byte block
    CloseClipboard();

    // An empty list empties the clipboard and succeeds.
    ASSERT_TRUE(write_clipboard_via_shell(*core_, {}));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(CountClipboardFormats(), 0);
    CloseClipboard();
}

TEST_F(ShellThread, TestPasteboardLeavesTheWindowsClipboardAlone) {
    start(Engine::Fixture);
    const DWORD sequence = GetClipboardSequenceNumber();
    EXPECT_TRUE(write_clipboard_via_shell(*core_, {ClipboardEntry{CF_UNICODETEXT, std::string("x\0\0\0", 4)}}));
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
}

TEST_F(ShellThread, NoShellWindowNoWrite) {
    start(Engine::Fixture);
    Core& core = *core_;
    const WindowId shell = core.shell.exchange(0);
    EXPECT_FALSE(write_clipboard_via_shell(core, {}));
    core.shell.store(shell);
}

struct ClearCase {
    const char* name;
    bool confirm;
    std::size_t pinned;
    std::size_t unpinned;
    const wchar_t* instruction;
    const wchar_t* content;
};

class ClearHistory : public ShellThread, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearHistory, AsksFirstAndKeepsPinnedItems) {
    const ClearCase c = GetParam();
    start(Engine::Fixture);
    for (std::size_t i = 0; i < c.pinned + c.unpinned; ++i) copy_fixture_text("item " + std::to_string(i));
    for (std::size_t i = 0; i < c.pinned; ++i) ASSERT_TRUE(history_pin(core_->engine, items()[items().size() - 1 - i].id, true).ok());
    const std::size_t before = items().size();
    {
        DialogAnswerer answerer([&](HWND dialog) {
            SendMessageW(dialog, TDM_CLICK_BUTTON, c.confirm ? kConfirmButtonId : IDCANCEL, 0);
        });
        PostMessageW(shell_, msg(ShellMessage::ClearHistory), 0, 0);
        ASSERT_TRUE(wait_until([&] { return answerer.answered(); }, std::chrono::seconds(30)));
        EXPECT_EQ(answerer.dialog_title(), L"Tavrin Clipboard Manager");
        EXPECT_NE(answerer.dialog_text().find(c.instruction), std::wstring::npos) << answerer.dialog_text().size();
        EXPECT_NE(answerer.dialog_text().find(c.content), std::wstring::npos);
    }
    const std::size_t expected = c.confirm ? c.pinned : before;
    EXPECT_TRUE(wait_until([&] { return items().size() == expected; })) << items().size();
    for (const ClipItem& item : items()) {
        if (c.confirm) {
            EXPECT_TRUE(item.pinned);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ClearHistory,
    ::testing::Values(ClearCase{"confirmed", true, 0, 3, L"Clear 3 items from the history?", L"This can't be undone."},
                      ClearCase{"pinned_stay", true, 2, 1, L"Clear 1 item from the history?", L"Pinned items stay."},
                      ClearCase{"cancelled", false, 0, 2, L"Clear 2 items from the history?", L"This can't be undone."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellThread, ClearHistoryWithOnlyPinnedItemsShowsNoDialog) {
    start(Engine::Fixture);
    copy_fixture_text("kept");
    ASSERT_TRUE(history_pin(core_->engine, items().front().id, true).ok());
    // Closes a dialog should one come, so that a failing test still ends.
    DialogAnswerer answerer([](HWND dialog) { SendMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0); });
    PostMessageW(shell_, msg(ShellMessage::ClearHistory), 0, 0);
    sync();
    // A dialog exists before its own loop handles the notice that follows the request.
    EXPECT_EQ(dialog_of_thread(GetWindowThreadProcessId(shell_, nullptr)), nullptr);
    EXPECT_FALSE(answerer.answered());
    EXPECT_EQ(items().size(), 1u);
}

// A recording that stops when asked, a moment later.
std::thread stop_when_asked(const RecordingHandle& recording) {
    return std::thread([stop = recording.stop, finished = recording.finished] {
        while (!stop->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished->store(true);
    });
}

TEST_F(ShellThread, QuitWaitsForTheRecordingRemovesTheIconLogsAndEndsWithZero) {
    start(Engine::Fixture);
    ASSERT_TRUE(tray_icon_present(shell_));
    RecordingHandle recording;
    core_->recording.set(recording);
    std::thread recorder = stop_when_asked(recording);
    PostMessageW(shell_, msg(ShellMessage::Quit), 0, 0);
    ASSERT_TRUE(wait_until([&] { return exit_code_.load() != -1; }, std::chrono::seconds(20)));
    recorder.join();
    EXPECT_EQ(exit_code_.load(), 0);
    EXPECT_EQ(icon_at_exit_.load(), 0);
    EXPECT_TRUE(recording.finished->load());  // waited for before quitting
    const std::string log = app_log();
    EXPECT_GE(log.size(), 25u);
    EXPECT_EQ(log.substr(log.size() - 5), "quit\n") << log;
}

// While the quit waits for a recording, a later start can't find this copy's window (it would hand
// its start to a copy on its way out); the single-instance name goes once "quit" is written.
TEST_F(ShellThread, AQuittingCopyIsNotFoundByALaterStart) {
    start(Engine::Fixture);
    const std::wstring klass = utf8_to_wide(kShellWindowClass);
    const std::wstring title = utf8_to_wide(instance_name());
    ASSERT_EQ(FindWindowW(klass.c_str(), title.c_str()), shell_);
    std::atomic<int> released{0};  // 1: after "quit" was written, 2: before
    core_->quit.release_instance.fill(
        [this, &released] { released = app_log().ends_with("quit\n") ? 1 : 2; });
    RecordingHandle recording;
    core_->recording.set(recording);
    PostMessageW(shell_, msg(ShellMessage::Quit), 0, 0);
    ASSERT_TRUE(wait_until([&] { return recording.stop->load(); }));
    EXPECT_EQ(FindWindowW(klass.c_str(), title.c_str()), nullptr);
    EXPECT_EQ(released.load(), 0);
    recording.finished->store(true);
    ASSERT_TRUE(wait_until([&] { return exit_code_.load() != -1; }, std::chrono::seconds(20)));
    EXPECT_EQ(released.load(), 1);
    EXPECT_TRUE(core_->quit.done.is_set());
}

// The end of the Windows session: WM_QUERYENDSESSION lets it end, and WM_ENDSESSION is answered only
// once the program has quit, since Windows may end the process as soon as it is: the recording
// finished, the icon gone, "quit" last in app.log. A session end called off changes nothing.
TEST_F(ShellThread, TheSessionEndQuitsBeforeItIsAnswered) {
    start(Engine::Fixture);
    EXPECT_EQ(SendMessageW(shell_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(shell_, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    sync();
    EXPECT_FALSE(core_->quit.begun.load());
    EXPECT_TRUE(tray_icon_present(shell_));

    RecordingHandle recording;
    core_->recording.set(recording);
    std::thread recorder = stop_when_asked(recording);
    SendMessageW(shell_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    recorder.join();
    EXPECT_TRUE(recording.finished->load());
    EXPECT_EQ(exit_code_.load(), 0);
    EXPECT_EQ(icon_at_exit_.load(), 0);
    EXPECT_TRUE(core_->quit.session_ending.load());
    const std::string log = app_log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log.substr(log.size() - 5), "quit\n") << log;
}

// Quit while a copy can't be saved (its file's temporary name is taken by a folder): the shell
// asks what to do while the icon is still there, and the quit goes on by itself once the copy could
// be saved; or the Windows session ends while it asks, and the engine's last save runs before the
// session's end is answered.
TEST_F(ShellThread, QuitAsksAboutWhatCantBeSavedWhileTheIconIsThere) {
    for (const bool session_ends : {false, true}) {
        SCOPED_TRACE(session_ends ? "the session ends while it asks" : "room again while it asks");
        // The engine's last save, as it closes, tells what it couldn't write.
        auto lost_told = std::make_shared<std::atomic<bool>>(false);
        start(Engine::Fixture, Prefs{}, [lost_told](const EngineEvent& event) {
            const auto* problem = std::get_if<engine_event::Problem>(&event);
            if (problem != nullptr && problem->message.starts_with("The history couldn't be saved as it closed"))
                *lost_told = true;
        });
        ASSERT_TRUE(settings_set(core_->engine, json::parse(R"({"keep_all":true})").value()).ok());
        ASSERT_TRUE(core_->engine.engine->wait_for_saves(std::chrono::seconds(10)));  // its temporary file gone
        const std::filesystem::path block =
            folders_->data() / ("history.tmp-" + std::to_string(GetCurrentProcessId())) / "x";
        std::filesystem::create_directories(block);
        copy_fixture_text("kept in memory only");
        std::atomic<int> icon_while_asked{-1};
        std::atomic<int> last_save_by_answer{-1};
        {
            DialogAnswerer answerer([&](HWND) {
                icon_while_asked = tray_icon_present(shell_) ? 1 : 0;
                if (!session_ends) {
                    std::filesystem::remove_all(block.parent_path());
                    return;
                }
                SendMessageW(shell_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                last_save_by_answer = lost_told->load() ? 1 : 0;
            });
            PostMessageW(shell_, msg(ShellMessage::Quit), 0, 0);
            ASSERT_TRUE(wait_until([&] { return exit_code_.load() != -1; }, std::chrono::seconds(30)));
            EXPECT_TRUE(answerer.answered());
            EXPECT_EQ(answerer.dialog_title(), L"Tavrin Clipboard Manager");
        }
        EXPECT_EQ(icon_while_asked.load(), 1);
        EXPECT_EQ(icon_at_exit_.load(), 0);
        EXPECT_EQ(exit_code_.load(), 0);
        const std::string log = app_log();
        EXPECT_NE(log.find("quit: 1 copied text is not saved; asking what to do"), std::string::npos) << log;
        EXPECT_TRUE(log.ends_with("quit\n")) << log;
        if (session_ends) {
            EXPECT_EQ(last_save_by_answer.load(), 1);
        } else {
            EXPECT_NE(read_file(folders_->data() / "history.json").find("kept in memory only"), std::string::npos);
        }
        std::filesystem::remove_all(block.parent_path());
        stop();
        exit_code_ = -1;
        icon_at_exit_ = -1;
    }
}

// While Quit asks, a later start finds this copy by its asking title (the plain one is gone for the
// quit), and the ShowHistory it sends brings the question back in front of the window the user went
// to; the answer says so. Once the question has gone, so has the title.
TEST_F(ShellThread, ALaterStartBringsTheQuitsQuestionToTheFront) {
    Notepad notepad;
    ASSERT_NE(notepad.window(), nullptr);
    start(Engine::Fixture);
    ASSERT_TRUE(settings_set(core_->engine, json::parse(R"({"keep_all":true})").value()).ok());
    ASSERT_TRUE(core_->engine.engine->wait_for_saves(std::chrono::seconds(10)));
    const std::filesystem::path block =
        folders_->data() / ("history.tmp-" + std::to_string(GetCurrentProcessId())) / "x";
    std::filesystem::create_directories(block);
    copy_fixture_text("kept in memory only");
    set_view(*core_, View::Hidden);
    const std::wstring klass = utf8_to_wide(kShellWindowClass);
    const std::wstring plain = utf8_to_wide(instance_name());
    const std::wstring asking = utf8_to_wide(asking_shell_title(instance_name()));
    std::atomic<HWND> by_plain_title{nullptr};
    std::atomic<HWND> by_asking_title{nullptr};
    std::atomic<bool> notepad_in_front{false};
    std::atomic<LRESULT> answer{-1};
    std::atomic<HWND> in_front{nullptr};
    std::atomic<HWND> question{nullptr};
    {
        DialogAnswerer answerer([&](HWND dialog) {
            question = dialog;
            by_plain_title = FindWindowW(klass.c_str(), plain.c_str());
            by_asking_title = FindWindowW(klass.c_str(), asking.c_str());
            notepad_in_front = notepad.to_front();
            DWORD_PTR result = 0;
            if (SendMessageTimeoutW(by_asking_title.load(), msg(ShellMessage::ShowHistory), 0, 0, SMTO_ABORTIFHUNG,
                                    5000, &result) != 0)
                answer = static_cast<LRESULT>(result);
            in_front = GetForegroundWindow();
            std::filesystem::remove_all(block.parent_path());
        });
        PostMessageW(shell_, msg(ShellMessage::Quit), 0, 0);
        ASSERT_TRUE(wait_until([&] { return core_->quit.done.is_set(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(answerer.answered());
    }
    EXPECT_EQ(by_plain_title.load(), nullptr);
    EXPECT_EQ(by_asking_title.load(), shell_);
    EXPECT_TRUE(notepad_in_front.load());
    EXPECT_EQ(answer.load(), kQuestionInFront);
    EXPECT_EQ(in_front.load(), question.load());
    EXPECT_EQ(FindWindowW(klass.c_str(), asking.c_str()), nullptr);
    // The history isn't shown: the quit goes on, and the start that asked ends.
    EXPECT_EQ(current_view(*core_), View::Hidden);
    ASSERT_TRUE(wait_until([&] { return exit_code_.load() != -1; }, std::chrono::seconds(30)));
    EXPECT_EQ(exit_code_.load(), 0);
}

struct EndCase {
    const char* name;
    UINT message;
};

class ShellEnd : public ShellThread, public ::testing::WithParamInterface<EndCase> {};

// Whatever ends the shell window's loop, also a message any process can post, ends the program
// as Quit does: no copy stays behind without icon or shortcuts.
TEST_P(ShellEnd, EndsTheProgramAsQuitDoes) {
    start(Engine::Fixture);
    ASSERT_TRUE(tray_icon_present(shell_));
    PostMessageW(shell_, GetParam().message, 0, 0);
    ASSERT_TRUE(wait_until([&] { return exit_code_.load() != -1; }, std::chrono::seconds(20)));
    EXPECT_EQ(exit_code_.load(), 0);
    EXPECT_EQ(icon_at_exit_.load(), 0);
    thread_.join();
    const std::string log = app_log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log.substr(log.size() - 5), "quit\n") << log;
    EXPECT_EQ(log.find("quit"), log.size() - 5) << log;  // once
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellEnd,
                         ::testing::Values(EndCase{"quit", msg(ShellMessage::Quit)}, EndCase{"close", WM_CLOSE},
                                           EndCase{"wm_quit", WM_QUIT}, EndCase{"destroy", WM_DESTROY}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellThread, HistoryRequestsShowTheListAndRememberTheTarget) {
    // The window in front when the shell starts is the first paste target.
    Notepad notepad;
    ASSERT_NE(notepad.window(), nullptr);
    ASSERT_TRUE(notepad.to_front());
    start(Engine::Fixture);
    const auto expected = reinterpret_cast<WindowId>(notepad.window());
    for (UINT message : {msg(ShellMessage::ShowHistory), UINT{WM_HOTKEY}}) {
        set_view(*core_, View::Hidden);
        core_->target.store(0);
        PostMessageW(shell_, message, message == WM_HOTKEY ? 1 : 0, 0);
        EXPECT_TRUE(next_event<ui_event::ListShown>()) << message;
        EXPECT_EQ(current_view(*core_), View::List);
        EXPECT_EQ(core_->target.load(), expected) << message;
    }
}

// A click on the icon brings the taskbar or the notification area to the front; the list then
// pastes into the window the user was in before, even when the shell saw no window come to the
// front (the foreground hook never reports under Wine).
TEST_F(ShellThread, AClickOnTheIconRemembersTheWindowTheUserCameFrom) {
    Notepad at_start;
    ASSERT_NE(at_start.window(), nullptr);
    ASSERT_TRUE(at_start.to_front());
    start(Engine::Fixture);
    Notepad later;
    ASSERT_NE(later.window(), nullptr);
    ASSERT_TRUE(later.to_front());
    PostMessageW(shell_, msg(ShellMessage::TrayCallback), 0, NIN_SELECT);
    EXPECT_TRUE(next_event<ui_event::ListShown>());
    EXPECT_EQ(core_->target.load(), reinterpret_cast<WindowId>(later.window()));
}

TEST_F(ShellThread, QuickPasteBeyondTheHistoryPastesNothing) {
    Prefs prefs;
    prefs.paste_after = false;
    start(Engine::Fixture, prefs);
    copy_fixture_text("older");
    copy_fixture_text("newer");
    ASSERT_EQ(items().size(), 2u);
    const std::string newer = items()[0].id;
    set_view(*core_, View::List);
    PostMessageW(shell_, WM_HOTKEY, kQuickPasteFirstId + 2, 0);
    sync();
    EXPECT_EQ(current_view(*core_), View::Hidden);  // handled: the list hid first
    EXPECT_EQ(items()[0].id, newer);
    for (const UiEvent& event : events_.drain()) EXPECT_FALSE(std::holds_alternative<ui_event::Error>(event));

    // Item 2 is in the history: that one is pasted, and moves to the front.
    PostMessageW(shell_, WM_HOTKEY, kQuickPasteFirstId + 1, 0);
    EXPECT_TRUE(wait_until([&] { return items()[0].preview == "older"; }));
}

bool has_shortcuts_changed(const std::vector<UiEvent>& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const UiEvent& e) { return std::holds_alternative<ui_event::ShortcutsChanged>(e); });
}

TEST_F(ShellThread, ShortcutRecorderEndsAndRegistersTheShortcutsAgain) {
    start(Engine::Fixture);
    ASSERT_TRUE(next_event<ui_event::ShortcutsChanged>());
    ASSERT_TRUE(request_shortcut_recording(*core_));
    // While recording, a registration request registers nothing and says nothing.
    PostMessageW(shell_, msg(ShellMessage::RegisterShortcuts), 0, 0);
    sync();
    EXPECT_FALSE(has_shortcuts_changed(events_.drain()));
    EXPECT_EQ(posted_shortcut_recorder_starts().pending(), 0u);
    PostMessageW(shell_, msg(ShellMessage::ShortcutRecorder), 0, 0);
    EXPECT_TRUE(next_event<ui_event::ShortcutsChanged>());
    EXPECT_EQ(held_recorder_mods.load(), 0u);
}

// A recording nobody ends is cancelled by its time-out, which tells the GUI through the shell's own Core.
TEST_F(ShellThread, ShortcutRecorderTimeOutCancelsAndRegistersTheShortcutsAgain) {
    start(Engine::Fixture);
    ASSERT_TRUE(next_event<ui_event::ShortcutsChanged>());
    ASSERT_TRUE(request_shortcut_recording(*core_));
    sync();
    EXPECT_FALSE(has_shortcuts_changed(events_.drain()));
    PostMessageW(shell_, WM_TIMER, kTimerShortcutRecorder, 0);  // the time-out, now rather than in 20 s
    const auto key = next_event<ui_event::ShortcutKey>();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, static_cast<std::uint32_t>(ShortcutKeyKind::Cancelled));
    EXPECT_TRUE(next_event<ui_event::ShortcutsChanged>());
}

// A global shortcut held by a thread of its own, as another program holds one, until it lets go.
class HeldShortcut {
public:
    explicit HeldShortcut(Shortcut shortcut) {
        thread_ = std::thread([this, shortcut] {
            // An id of its own: Wine keeps one shortcut per id among the windowless ones of a process.
            const int id = static_cast<int>(shortcut.vk);
            const bool held = RegisterHotKey(nullptr, id, shortcut.mods | MOD_NOREPEAT, shortcut.vk) != FALSE;
            {
                std::lock_guard lock(mutex_);
                held_ = held;
                answered_ = true;
            }
            changed_.notify_all();
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return let_go_; });
            // A thread's shortcut is let go of by that thread.
            if (held) UnregisterHotKey(nullptr, id);
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return answered_; });
    }
    ~HeldShortcut() { let_go(); }
    HeldShortcut(const HeldShortcut&) = delete;
    HeldShortcut& operator=(const HeldShortcut&) = delete;

    bool held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    // Returns once the shortcut is free.
    void let_go() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            let_go_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool answered_ = false;
    bool held_ = false;
    bool let_go_ = false;
    std::thread thread_;
};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Shortcuts another program held at the start work once it lets go: the shell tries them again when
// the list or Settings shows (RetryShortcuts) and by itself every few seconds, and Core's refused
// list, which the words in the views come from, follows. A try that finds them still held says
// nothing, and none is taken while a new shortcut is recorded.
TEST_F(ShellThread, ShortcutsAnotherProgramLetGoOfAreTakenAgain) {
    const Shortcut history{0x56, kModWin | kModAlt}, record{0x43, kModWin | kModAlt};
    HeldShortcut history_holder(history), record_holder(record);
    ASSERT_TRUE(history_holder.held() && record_holder.held());
    start(Engine::None);
    ASSERT_TRUE(next_event<ui_event::ShortcutsChanged>());
    EXPECT_EQ(core_->refused.get(), (std::vector<Shortcut>{history, record}));
    EXPECT_EQ(count_of(app_log(), "shortcuts: 10 registered, refused Win+Alt+V, Win+Alt+C"), 1u) << app_log();

    PostMessageW(shell_, msg(ShellMessage::RetryShortcuts), 0, 0);
    sync();
    EXPECT_FALSE(has_shortcuts_changed(events_.drain())) << "still held: nothing new to say";
    EXPECT_EQ(count_of(app_log(), "shortcuts: "), 1u) << app_log();

    history_holder.let_go();
    // While a shortcut is recorded the shell holds none, and takes none.
    ASSERT_TRUE(request_shortcut_recording(*core_));
    PostMessageW(shell_, msg(ShellMessage::RetryShortcuts), 0, 0);
    sync();
    EXPECT_FALSE(has_shortcuts_changed(events_.drain()));
    PostMessageW(shell_, msg(ShellMessage::ShortcutRecorder), 0, 0);
    ASSERT_TRUE(next_event<ui_event::ShortcutsChanged>());
    EXPECT_EQ(core_->refused.get(), std::vector<Shortcut>{record});

    // Let go of, with nobody asking: the shell's own tries take it.
    record_holder.let_go();
    EXPECT_TRUE(wait_until([&] { return core_->refused.get().empty(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(next_event<ui_event::ShortcutsChanged>());
    EXPECT_NE(app_log().find("shortcuts: 12 registered"), std::string::npos) << app_log();
    HeldShortcut late(record);
    EXPECT_FALSE(late.held()) << "the shell holds Win+Alt+C now";
}

// The shortcut recorder's keyboard hook sees every key in the system: another process can't switch it on.
TEST_F(ShellThread, ShortcutRecorderStartsOnlyWhenThisProcessAsks) {
    start(Engine::Fixture);
    ASSERT_TRUE(next_event<ui_event::ShortcutsChanged>());
    ShortcutRecorderStart forged;
    for (LPARAM lparam : {LPARAM{0}, LPARAM{1}, static_cast<LPARAM>(0xDEADBEEF), reinterpret_cast<LPARAM>(&forged)}) {
        PostMessageW(shell_, msg(ShellMessage::ShortcutRecorder), 1, lparam);
    }
    PostMessageW(shell_, msg(ShellMessage::RegisterShortcuts), 0, 0);
    sync();
    EXPECT_TRUE(has_shortcuts_changed(events_.drain()));  // not recording: the shortcuts were registered
}

// A capture copied through the shell is recorded like any copy: only the engine's own writes of
// history items carry its mark, which keeps them out of the history.
TEST_F(ShellThread, ACaptureCopiedThroughTheShellIsRecorded) {
    start(Engine::Windows);
    auto png = encode_png(Picture{3, 2, std::vector<unsigned char>(3 * 2 * 4, 0x80)});
    ASSERT_TRUE(png.ok()) << png.error();
    ASSERT_TRUE(copy_picture_to_clipboard(*core_, *png));
    auto polled = engine_request(core_->engine, "watch.poll", json::Value::object());
    ASSERT_TRUE(polled.ok()) << polled.error();
    EXPECT_EQ(json::write_compact(*polled), R"({"added":true})");
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].kind, "image");
}

TEST_F(ShellThread, PictureGoesOnTheClipboardAsPngThenDib) {
    start(Engine::None);
    Picture picture{3, 2, std::vector<unsigned char>(3 * 2 * 4, 0x80)};
    auto png = encode_png(picture);
    ASSERT_TRUE(png.ok()) << png.error();
    const UINT png_format = RegisterClipboardFormatW(L"PNG");

    ASSERT_TRUE(copy_picture_to_clipboard(*core_, *png));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const UINT first = EnumClipboardFormats(0);
    const UINT second = EnumClipboardFormats(first);
    EXPECT_EQ(first, png_format);
    EXPECT_EQ(second, UINT{CF_DIB});
    const HANDLE bytes = GetClipboardData(png_format);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GE(GlobalSize(bytes), png->size());
    EXPECT_EQ(std::memcmp(GlobalLock(bytes), png->data(), png->size()), 0);
    GlobalUnlock(bytes);
    const HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(std::abs(header->biHeight), 2);
    GlobalUnlock(dib);
    CloseClipboard();

    // Bytes that don't decode go on as "PNG" alone.
    ASSERT_TRUE(copy_picture_to_clipboard(*core_, "not a picture"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(png_format));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    CloseClipboard();
}

}  // namespace
}  // namespace tavrin::testing
