// The engine on the real clipboard: what other programs copy is recorded, skipped and reported
// as the engine promises, and its own writes are never recorded again.
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "clipboard_test_support.hpp"
#include "engine/engine.hpp"
#include "pasteboard/dib_png.hpp"
#include "pasteboard/windows/clipboard.hpp"
#include "pasteboard/windows/watcher.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin {
namespace {

using namespace tavrin::testing;

std::string copied(int count) {
    return "{\"count\":" + std::to_string(count) + ",\"reason\":\"copied\",\"type\":\"history_changed\"}";
}
std::string pasted(int count) {
    return "{\"count\":" + std::to_string(count) + ",\"reason\":\"pasted\",\"type\":\"history_changed\"}";
}
std::string skipped(std::string_view why) { return "{\"type\":\"skipped\",\"why\":\"" + std::string(why) + "\"}"; }

class EngineOnClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        empty_clipboard();
        open();
        ASSERT_EQ(request("watch.start"), json::parse("{}").value());
    }

    void open() {
        json::Value config = json::Value::object();
        config.set("data_dir", data_.utf8());
        config.set("fixture", false);
        Result<std::unique_ptr<Engine>, EngineError> opened =
            open_engine(json::write_compact(config), [this](std::string_view e) { events_.add(e); });
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        engine_ = std::move(opened).value();
    }

    // The program quits and starts again on the same data folder; the new engine doesn't watch, so
    // that the first look at the clipboard is the test's own "watch.poll".
    void restart() {
        engine_.reset();
        seen_ = events_.size();
        open();
    }
    void TearDown() override {
        engine_.reset();
        empty_clipboard();
    }

    // The "ok" value of a request; a test failure on an "error" reply.
    json::Value request(std::string_view method, std::string_view params = "") {
        const std::string reply = handle_request(*engine_, method, params);
        json::Value v = json::parse(reply).value();
        const json::Value* ok = v.find("ok");
        EXPECT_NE(ok, nullptr) << method << ": " << reply;
        return ok != nullptr ? *ok : json::Value();
    }

    std::vector<json::Value> items() {
        json::Value list = request("history.list");
        const json::Value* items = list.find("items");
        return items != nullptr ? items->as_array() : std::vector<json::Value>{};
    }

    static std::string field(const json::Value& item, std::string_view key) {
        const json::Value* v = item.find(key);
        if (v == nullptr) return "<absent>";
        if (v->is_string()) return v->as_string();
        return json::write_compact(*v);
    }

    // Waits for `event` after everything seen so far.
    void expect_event(const std::string& event) {
        const std::optional<std::size_t> at = events_.wait_for(event, seen_);
        ASSERT_TRUE(at.has_value()) << "no " << event << "; got " << ::testing::PrintToString(events_.since(seen_));
        seen_ = *at + 1;
    }

    // The engine's watcher window, found as any program finds it: the one window of its class, once
    // the one of an engine dropped just before has gone (it closes on its own thread).
    static HWND watcher_window() {
        const auto end = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            const HWND first = FindWindowExW(HWND_MESSAGE, nullptr, watcher_class_name, nullptr);
            if (first == nullptr || FindWindowExW(HWND_MESSAGE, first, watcher_class_name, nullptr) == nullptr ||
                std::chrono::steady_clock::now() >= end)
                return first;
            std::this_thread::sleep_for(10ms);
        }
    }

    ScratchDir data_{"clip"};
    EventLog events_;
    std::size_t seen_ = 0;
    std::unique_ptr<Engine> engine_;

    const UINT png_format = format_id("PNG");
    const UINT rtf_format = format_id("Rich Text Format");
    const UINT html_format = format_id("HTML Format");
};

TEST_F(EngineOnClipboard, RecordsSkipsAndReportsWhatOthersCopy) {
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"hello from elsewhere")},
                            {html_format, std::string("<p>hello</p>\0", 13)}});
    expect_event(copied(1));
    std::vector<json::Value> list = items();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(field(list[0], "kind"), "text");
    EXPECT_EQ(field(list[0], "rich"), "true");
    EXPECT_EQ(field(list[0], "preview"), "hello from elsewhere");

    copy_from_other_thread({{png_format, png_of(3, 2, std::vector<unsigned char>(24, 200))}});
    expect_event(copied(2));
    copy_from_other_thread({{CF_DIB, dib32(5, 4, std::string(80, '\x40'))}});
    expect_event(copied(3));
    list = items();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(field(list[0], "kind"), "image");
    EXPECT_EQ(field(list[0], "width") + "x" + field(list[0], "height"), "5x4");
    EXPECT_EQ(field(list[1], "kind"), "image");
    EXPECT_EQ(field(list[1], "width") + "x" + field(list[1], "height"), "3x2");

    request("settings.set", R"({"settings":{"skip_concealed":true}})");
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"hunter2")},
                            {format_id("ExcludeClipboardContentFromMonitorProcessing"), ""}});
    expect_event(skipped("concealed"));
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"hunter3")},
                            {format_id("CanIncludeInClipboardHistory"), std::string("\0\0\0\0", 4)}});
    expect_event(skipped("concealed"));
    copy_from_other_thread({{CF_HDROP, hdrop_of({u"C:\\users\\a.txt", u"C:\\users\\b.txt"})},
                            {format_id("Preferred DropEffect"), std::string("\1\0\0\0", 4)},
                            {CF_UNICODETEXT, utf16z(u"C:\\users\\a.txt")}});
    expect_event(skipped("files"));
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"allowed")},
                            {format_id("CanIncludeInClipboardHistory"), std::string("\1\0\0\0", 4)}});
    expect_event(copied(4));
    list = items();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(field(list[0], "preview"), "allowed");
}

TEST_F(EngineOnClipboard, ACopyWhoseOwnerFailsToRenderOneFormatIsRecordedWithoutIt) {
    DelayedRenderingOwner owner({{CF_UNICODETEXT, utf16z(u"kept without its RTF")},
                                 {rtf_format, std::string("{\\rtf1 lost}\0", 13)},
                                 {html_format, std::string("<b>kept</b>\0", 12)}},
                                {rtf_format});
    ASSERT_EQ(owner.failure(), "");
    expect_event(copied(1));
    EXPECT_EQ(events_.since(0), std::vector<std::string>{copied(1)}) << "nothing was reported as unreadable";
    std::vector<json::Value> list = items();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(field(list[0], "kind"), "text");
    EXPECT_EQ(field(list[0], "preview"), "kept without its RTF");
    EXPECT_EQ(field(list[0], "rich"), "true");  // the HTML that could be had
    // The change was read again before the RTF counted as absent.
    EXPECT_GE(owner.render_requests(rtf_format), 2);
}

TEST_F(EngineOnClipboard, OversizedPicturesAreNotRecorded) {
    // A PNG whose header declares 100000 x 100000 pixels.
    std::string bomb("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\x00\x01\x86\xA0\x00\x01\x86\xA0\x08\x06\x00\x00\x00", 29);
    bomb += std::string("\0\0\0\0\0\0\0\0IEND\xAE\x42\x60\x82", 16);
    copy_from_other_thread({{png_format, bomb}});
    expect_event("{\"message\":\"A copy was left out. The copied image couldn't be read: the picture is 100000 "
                 "\u00D7 100000 pixels, more than the 67108864 pixels allowed\",\"type\":\"skipped\",\"why\":"
                 "\"unreadable\"}");
    // A DIB header declaring as much: refused before anything is copied, so nothing to report.
    copy_from_other_thread({{CF_DIB, dib32(100000, 100000, std::string(64, '\0'))}});
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"after the pictures")}});
    expect_event(copied(1));
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(events_.size(), seen_);
}

TEST_F(EngineOnClipboard, CopyPutsItemsBackWithoutRecordingThem) {
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"alpha")},
                            {rtf_format, std::string("{\\rtf1 alpha}\0", 14)},
                            {html_format, std::string("<b>alpha</b>\0", 13)}});
    expect_event(copied(1));
    const std::vector<unsigned char> rgba = {10, 20, 30, 255, 40, 50, 60, 128};
    copy_from_other_thread({{png_format, png_of(2, 1, rgba)}});
    expect_event(copied(2));
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"beta")}});
    expect_event(copied(3));
    // The saver writes the picture's files and then says so: over before the pastes are looked at.
    ASSERT_TRUE(engine_->wait_for_saves(std::chrono::seconds(10)));
    std::vector<json::Value> list = items();
    ASSERT_EQ(list.size(), 3u);
    const std::string alpha_id = field(list[2], "id");
    const std::string picture_id = field(list[1], "id");

    request("history.copy", "{\"id\":\"" + alpha_id + "\"}");
    expect_event(pasted(3));
    EXPECT_EQ(GetClipboardOwner(), watcher_window());
    EXPECT_EQ(clipboard_bytes(CF_UNICODETEXT)->substr(0, 12), utf16z(u"alpha"));
    EXPECT_EQ(clipboard_bytes(rtf_format)->substr(0, 14), std::string("{\\rtf1 alpha}\0", 14));
    EXPECT_EQ(clipboard_bytes(html_format)->substr(0, 13), std::string("<b>alpha</b>\0", 13));

    request("history.copy", "{\"id\":\"" + picture_id + "\"}");
    expect_event(pasted(3));
    const Picture from_png = decode_png(cut_after_png_end(*clipboard_bytes(png_format))).value();
    EXPECT_EQ(from_png.rgba, rgba);
    const Picture from_dib = decode_png(dib_to_png(*clipboard_bytes(CF_DIB)).value()).value();
    EXPECT_EQ(from_dib.rgba, rgba);

    // Several poll intervals later, and with an extra poll step, nothing was recorded.
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(request("watch.poll"), json::parse(R"({"added":false})").value());
    EXPECT_EQ(events_.size(), seen_) << ::testing::PrintToString(events_.since(seen_));
    list = items();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(field(list[0], "id"), picture_id);
    EXPECT_EQ(field(list[1], "id"), alpha_id);

    // The watcher still records the next foreign copy.
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"gamma")}});
    expect_event(copied(4));
}

TEST_F(EngineOnClipboard, ItsOwnWritesAreNoCopiesAfterARestartEither) {
    request("settings.set", R"({"settings":{"keep_all":true}})");
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"Best regards, Ada")},
                            {rtf_format, std::string("{\\rtf1 Best regards, \\b Ada}\0", 29)},
                            {html_format, std::string("<p>Best regards, <b>Ada</b></p>\0", 32)}});
    expect_event(copied(1));
    const json::Value before = items().at(0);
    ASSERT_EQ(field(before, "rich"), "true");

    // Pasted as plain text: the clipboard holds the text with the engine's mark and no formatting.
    request("history.copy", "{\"id\":\"" + field(before, "id") + "\",\"plain\":true}");
    expect_event(pasted(1));
    EXPECT_TRUE(clipboard_bytes(format_id("TavrinClipEngineItem")).has_value());
    EXPECT_FALSE(clipboard_bytes(rtf_format).has_value());

    restart();
    EXPECT_EQ(request("watch.poll"), json::parse(R"({"added":false})").value());
    std::vector<json::Value> list = items();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(field(list[0], "rich"), "true") << "the formatting is kept";
    EXPECT_EQ(field(list[0], "source"), field(before, "source"));
    EXPECT_EQ(field(list[0], "times"), "1");
    EXPECT_EQ(events_.since(seen_), std::vector<std::string>{});
}

TEST_F(EngineOnClipboard, ADeletedItemStaysOutAfterARestartUntilCopiedAgain) {
    const Format token{CF_UNICODETEXT, utf16z(u"token 7f3a")};
    copy_from_other_thread({token});
    expect_event(copied(1));
    request("history.delete", "{\"id\":\"" + field(items().at(0), "id") + "\"}");
    EXPECT_EQ(items().size(), 0u);

    restart();
    EXPECT_EQ(request("watch.poll"), json::parse(R"({"added":false})").value());
    EXPECT_EQ(items().size(), 0u);

    copy_from_other_thread({token});
    EXPECT_EQ(request("watch.poll"), json::parse(R"({"added":true})").value());
    EXPECT_EQ(items().size(), 1u);
}

TEST_F(EngineOnClipboard, ForeignMessagesToTheWatcherChangeNothing) {
    const HWND found = watcher_window();
    ASSERT_NE(found, nullptr);
    const std::uint64_t count = GetClipboardSequenceNumber();
    for (LPARAM bogus : {LPARAM{0}, LPARAM{8}, static_cast<LPARAM>(0x7FFE0000), LPARAM{-16}}) {
        EXPECT_EQ(SendMessageW(found, WM_APP + 1, 0, bogus), 0);
    }
    PostMessageW(found, WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(GetClipboardSequenceNumber(), count);
    EXPECT_TRUE(IsWindow(found));
    EXPECT_EQ(events_.size(), 0u);

    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"still watching")}});
    expect_event(copied(1));
    request("history.copy", "{\"id\":\"" + field(items()[0], "id") + "\"}");
    expect_event(pasted(1));
}

TEST_F(EngineOnClipboard, WriteAfterTheEngineIsDroppedFails) {
    const HWND hwnd = watcher_window();
    ASSERT_NE(hwnd, nullptr);
    engine_.reset();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (IsWindow(hwnd) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"TavrinClipEngineClipboard", nullptr), nullptr);
    WatcherShared leftover;
    Result<std::uint64_t, PasteboardWriteError> r =
        send_write_request(hwnd, leftover, clipboard_entries_for_content(ClipText{"late", {}, {}}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().error.code, "pasteboard");
    EXPECT_EQ(r.error().error.message, "The clipboard watcher isn't running");
}

TEST_F(EngineOnClipboard, DroppingWhileWatchingReturnsWithinAnInterval) {
    const auto start = std::chrono::steady_clock::now();
    engine_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
}

}  // namespace
}  // namespace tavrin
