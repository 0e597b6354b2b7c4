// The watcher window on its own thread: change notices, the synchronous write, and what it does
// with messages that did not come from this engine.
#include <gtest/gtest.h>

#include <set>

#include "base/os_error.hpp"
#include "clipboard_test_support.hpp"
#include "pasteboard/dib_png.hpp"
#include "pasteboard/windows/clipboard.hpp"
#include "pasteboard/windows/watcher.hpp"

namespace tavrin {
namespace {

using namespace tavrin::testing;

std::unique_ptr<WindowsPasteboard> start() {
    Result<std::unique_ptr<WindowsPasteboard>, EngineError> started = start_watcher();
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().message);
    return started.ok() ? std::move(started).value() : nullptr;
}

bool window_gone_within(HWND hwnd, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!IsWindow(hwnd)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return !IsWindow(hwnd);
}

std::chrono::milliseconds time_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

std::string thread_description(DWORD thread_id) {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get == nullptr) return "?";
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread_id);
    if (thread == nullptr) return "?";
    PWSTR text = nullptr;
    std::string out = "?";
    if (SUCCEEDED(get(thread, &text)) && text != nullptr) {
        out = wide_to_utf8(text);
        LocalFree(text);
    }
    CloseHandle(thread);
    return out;
}

class Watcher : public ::testing::Test {
protected:
    void SetUp() override { empty_clipboard(); }
    void TearDown() override { empty_clipboard(); }
};

TEST_F(Watcher, MessageOnlyWindowOnItsOwnThread) {
    auto pb = start();
    ASSERT_TRUE(pb);
    HWND hwnd = pb->window();
    ASSERT_TRUE(IsWindow(hwnd));
    wchar_t class_name[64] = {};
    GetClassNameW(hwnd, class_name, 64);
    EXPECT_EQ(std::wstring(class_name), L"TavrinClipEngineClipboard");
    wchar_t title[64] = {};
    GetWindowTextW(hwnd, title, 64);
    EXPECT_EQ(std::wstring(title), L"TavrinClipEngineClipboard");
    // Message-only windows are found only below HWND_MESSAGE.
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"TavrinClipEngineClipboard", nullptr), hwnd);
    const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    EXPECT_NE(thread, GetCurrentThreadId());
    const std::string name = thread_description(thread);
    if (name != "?") {
        EXPECT_EQ(name, "clip-clipboard");
    }
    // Reads open the clipboard with a message-only window of their own on the same thread, kept for
    // the watcher's life; the system tells the watcher's window of each change.
    // (A watcher of an earlier test may still be closing: its reader is on its own thread.)
    HWND reader = nullptr;
    while ((reader = FindWindowExW(HWND_MESSAGE, reader, L"TavrinClipEngineReader", nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(reader, nullptr) == thread) break;
    }
    EXPECT_NE(reader, nullptr);
    EXPECT_TRUE(pb->wakes_on_change());
}

TEST_F(Watcher, ClipboardChangeEndsTheWaitAtOnce) {
    auto pb = start();
    ASSERT_TRUE(pb);
    pb->wait(0ms);  // forget whatever came before
    std::thread copier([] {
        std::this_thread::sleep_for(100ms);
        copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"wake")}});
    });
    const auto took = time_of([&] { pb->wait(20000ms); });
    copier.join();
    EXPECT_LT(took, 5000ms);
    // Changes before a wait end it at once; the flag is then cleared.
    for (int i = 0; i < 10; ++i) copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"many")}});
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(time_of([&] { pb->wait(20000ms); }), 1000ms);
    EXPECT_GE(time_of([&] { pb->wait(150ms); }), 150ms);
    // The engine's stop ends a wait for the next change.
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        pb->wake();
    });
    EXPECT_LT(time_of([&] { pb->wait(20000ms); }), 5000ms);
    stopper.join();
}

TEST_F(Watcher, WriteIsOwnedByTheWindowAndAnswersTheSequenceNumber) {
    auto pb = start();
    ASSERT_TRUE(pb);
    const std::uint64_t before = windows_change_count();
    Result<std::uint64_t, PasteboardWriteError> written = pb->write(ClipText{"caf\xC3\xA9 \xF0\x9F\x98\x80", "{\\rtf1 c}", "<i>c</i>"});
    ASSERT_TRUE(written.ok()) << written.error().error.message;
    EXPECT_NE(*written, before);
    EXPECT_EQ(*written, windows_change_count());
    EXPECT_EQ(GetClipboardOwner(), pb->window());

    auto starts_with = [](const std::optional<std::string>& data, const std::string& prefix) {
        return data && data->compare(0, prefix.size(), prefix) == 0;
    };
    EXPECT_TRUE(starts_with(clipboard_bytes(CF_UNICODETEXT), utf16z(u"caf\u00E9 \U0001F600")));
    EXPECT_TRUE(starts_with(clipboard_bytes(format_id("Rich Text Format")), std::string("{\\rtf1 c}\0", 10)));
    EXPECT_TRUE(starts_with(clipboard_bytes(format_id("HTML Format")), std::string("<i>c</i>\0", 9)));
    // The write carries the engine's mark of it, by which the engine knows it for its own: nothing to record.
    const ClipText text{"caf\xC3\xA9 \xF0\x9F\x98\x80", "{\\rtf1 c}", "<i>c</i>"};
    const MarkKey key = pb->mark_key();
    EXPECT_TRUE(starts_with(clipboard_bytes(format_id("TavrinClipEngineItem")), mark_for(key, text)));
    EXPECT_EQ(windows_read(false, {.own_mark = &key}).read, PasteboardRead(PasteboardEmpty{}));

    // The same entries without the mark, or with a mark that is not the engine's own, as another program
    // copies them, are read back as they were.
    std::vector<Format> formats;
    for (const ClipboardEntry& entry : clipboard_entries_for_content(text)) formats.push_back({entry.format, entry.data});
    std::vector<Format> one_byte_mark = formats;
    one_byte_mark.push_back({format_id("TavrinClipEngineItem"), "x"});
    for (const std::vector<Format>& copied : {formats, one_byte_mark}) {
        copy_from_other_thread(copied);
        const PasteboardRead back = windows_read(false, {.own_mark = &key}).read;
        ASSERT_TRUE(std::holds_alternative<PasteboardContent>(back)) << copied.size() << " formats";
        EXPECT_EQ(std::get<PasteboardContent>(back).content, ClipContent(text));
    }
}

TEST_F(Watcher, PictureIsWrittenAsPngAndDib) {
    auto pb = start();
    ASSERT_TRUE(pb);
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 10, 9, 9, 9, 255};
    const std::string png = png_of(2, 2, rgba);
    ASSERT_TRUE(pb->write(ClipImage{png}).ok());
    const std::optional<std::string> stored_png = clipboard_bytes(format_id("PNG"));
    ASSERT_TRUE(stored_png);
    EXPECT_EQ(stored_png->substr(0, png.size()), png);
    const std::optional<std::string> dib = clipboard_bytes(CF_DIB);
    ASSERT_TRUE(dib);
    const std::optional<std::string> from_dib = dib_to_png(*dib);
    ASSERT_TRUE(from_dib);
    EXPECT_EQ(decode_png(*from_dib).value().rgba, rgba);
}

TEST_F(Watcher, ForeignWriteMessagesAreIgnored) {
    auto pb = start();
    ASSERT_TRUE(pb);
    ASSERT_TRUE(pb->write(ClipText{"genuine", {}, {}}).ok());
    const std::uint64_t count = windows_change_count();

    // A request this process never registered, though well formed.
    const std::vector<ClipboardEntry> forged_entries = {{CF_UNICODETEXT, utf16z(u"forged")}};
    ClipboardWriteRequest forged;
    forged.entries = &forged_entries;
    EXPECT_EQ(SendMessageW(pb->window(), WM_APP + 1, 0, reinterpret_cast<LPARAM>(&forged)), 0);
    EXPECT_FALSE(forged.result.has_value());
    // Addresses that point nowhere, and none at all.
    for (LPARAM bogus : {LPARAM{0}, LPARAM{1}, LPARAM{0x10}, static_cast<LPARAM>(0xDEADBEEF), LPARAM{-1}}) {
        EXPECT_EQ(SendMessageW(pb->window(), WM_APP + 1, 0, bogus), 0);
        PostMessageW(pb->window(), WM_APP + 1, 0, bogus);
    }
    std::thread other([&] { SendMessageW(pb->window(), WM_APP + 1, 7, 0x4000); });
    other.join();
    // A close the owner didn't ask for.
    PostMessageW(pb->window(), WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(200ms);

    EXPECT_EQ(windows_change_count(), count);
    EXPECT_EQ(clipboard_bytes(CF_UNICODETEXT)->substr(0, 16), utf16z(u"genuine"));
    ASSERT_TRUE(IsWindow(pb->window()));
    EXPECT_TRUE(pb->write(ClipText{"still", {}, {}}).ok());
}

TEST_F(Watcher, ForgedQuitOrDestroyDoesNotEndTheWatcher) {
    struct Forged {
        const char* name;
        UINT message;
        bool to_thread;
    };
    const Forged cases[] = {{"WM_QUIT to the window", WM_QUIT, false},
                            {"WM_QUIT to the thread", WM_QUIT, true},
                            {"WM_DESTROY to the window", WM_DESTROY, false},
                            {"WM_CLOSE to the window", WM_CLOSE, false}};
    for (const Forged& forged : cases) {
        auto pb = start();
        ASSERT_TRUE(pb);
        const HWND hwnd = pb->window();
        pb->wait(0ms);
        if (forged.to_thread)
            ASSERT_TRUE(PostThreadMessageW(GetWindowThreadProcessId(hwnd, nullptr), forged.message, 0, 0)) << forged.name;
        else
            ASSERT_TRUE(PostMessageW(hwnd, forged.message, 0, 0)) << forged.name;
        // Each copy's notice is handled after the forged message: the window must still be listening
        // and writing for both.
        for (const char16_t* text : {u"after forged", u"and again"}) {
            copy_from_other_thread({{CF_UNICODETEXT, utf16z(text)}});
            EXPECT_LT(time_of([&] { pb->wait(30000ms); }), 20000ms) << forged.name;
            Result<std::uint64_t, PasteboardWriteError> written = pb->write(ClipText{"written", {}, {}});
            EXPECT_TRUE(written.ok()) << forged.name;
            EXPECT_EQ(GetClipboardOwner(), hwnd) << forged.name;
            pb->wait(0ms);  // the notice of the engine's own write
        }
        EXPECT_TRUE(IsWindow(hwnd)) << forged.name;
        // The owner's own close still ends it.
        pb.reset();
        EXPECT_TRUE(window_gone_within(hwnd, 5000ms)) << forged.name;
    }
}

TEST_F(Watcher, ARefusedEntryReportsItsOwnErrorAndWhatTheWriteLeft) {
    auto pb = start();
    ASSERT_TRUE(pb);
    // The error Windows gives for a format it refuses, met the way the write meets it.
    DWORD expected = 0;
    ASSERT_TRUE(with_open_clipboard([&](HWND) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
        SetLastError(ERROR_SUCCESS);
        if (SetClipboardData(0, block) == nullptr) {
            expected = GetLastError();
            GlobalFree(block);
        }
    }));
    ASSERT_NE(expected, 0u);
    const std::vector<ClipboardEntry> entries = {{CF_UNICODETEXT, utf16z(u"partly")}, {0, "refused"}};
    Result<std::uint64_t, PasteboardWriteError> r = send_write_request(pb->window(), pb->watcher(), entries);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error, engine_error(error_code::pasteboard, "Windows didn't take the item onto the clipboard"));
    // Which step, and the system's code, for the log.
    EXPECT_EQ(r.error().detail, "format 0 wasn't taken: " + os_error_text(static_cast<int>(expected)));
    // The text did go on the clipboard: the write names that change as its own.
    EXPECT_EQ(r.error().changed_to, std::optional<std::uint64_t>(windows_change_count()));
    EXPECT_EQ(clipboard_bytes(CF_UNICODETEXT)->substr(0, 14), utf16z(u"partly"));
}

TEST_F(Watcher, RequestOfAnotherWatcherIsNotAnswered) {
    auto a = start();
    auto b = start();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->window(), b->window());
    const std::vector<ClipboardEntry> entries = {{CF_UNICODETEXT, utf16z(u"x")}};
    Result<std::uint64_t, PasteboardWriteError> r = send_write_request(a->window(), b->watcher(), entries);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error, engine_error(error_code::pasteboard, "The clipboard watcher isn't running"));
}

TEST_F(Watcher, SecondWatcherOutlivesTheFirst) {
    auto first = start();
    auto second = start();
    ASSERT_TRUE(first && second);
    const HWND first_window = first->window();
    first.reset();
    EXPECT_TRUE(window_gone_within(first_window, 5000ms));
    ASSERT_TRUE(IsWindow(second->window()));
    Result<std::uint64_t, PasteboardWriteError> r = second->write(ClipText{"second", {}, {}});
    ASSERT_TRUE(r.ok()) << r.error().error.message;
    EXPECT_EQ(GetClipboardOwner(), second->window());
}

TEST_F(Watcher, WriteAfterTheWindowIsGoneFails) {
    auto pb = start();
    ASSERT_TRUE(pb);
    const HWND hwnd = pb->window();
    pb.reset();
    ASSERT_TRUE(window_gone_within(hwnd, 5000ms));
    WatcherShared leftover;
    const std::vector<ClipboardEntry> entries = {{CF_UNICODETEXT, utf16z(u"late")}};
    Result<std::uint64_t, PasteboardWriteError> r = send_write_request(hwnd, leftover, entries);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error, engine_error(error_code::pasteboard, "The clipboard watcher isn't running"));
}

TEST_F(Watcher, WritesFromManyThreadsRunOneAfterTheOther) {
    auto pb = start();
    ASSERT_TRUE(pb);
    std::mutex mutex;
    std::set<std::uint64_t> sequences;
    int failures = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                Result<std::uint64_t, PasteboardWriteError> r = pb->write(ClipText{"w" + std::to_string(t * 10 + i), {}, {}});
                std::lock_guard lock(mutex);
                if (r.ok())
                    sequences.insert(*r);
                else
                    ++failures;
            }
        });
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sequences.size(), 20u);
}

TEST_F(Watcher, HeldClipboardFailsTheWriteWithItsMessage) {
    auto pb = start();
    ASSERT_TRUE(pb);
    Result<std::uint64_t, PasteboardWriteError> r = std::uint64_t{0};
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.holding());
        r = pb->write(ClipText{"blocked", {}, {}});
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), PasteboardWriteError(engine_error(
                             error_code::pasteboard, "Another app is holding the clipboard, so the item wasn't put on it")));
}

}  // namespace
}  // namespace tavrin
