// Reading the real clipboard (Wine's, which adds synthesised formats of its own): what other
// programs put there becomes the engine's neutral view and is classified as the engine expects.
#include <gtest/gtest.h>

#include "clipboard_test_support.hpp"
#include "pasteboard/dib_png.hpp"
#include "pasteboard/windows/clipboard.hpp"

namespace tavrin {
namespace {

using namespace tavrin::testing;

// Turns each kind of read result into one line of text, so that a test compares a whole outcome
// with one string and a failure prints it readably. PrintToString quotes the texts and makes odd
// bytes visible. The last std::get calls rely on the earlier branches having returned.
std::string describe(const PasteboardRead& r) {
    if (std::holds_alternative<PasteboardEmpty>(r)) return "Empty";
    if (std::holds_alternative<PasteboardUnavailable>(r)) return "Unavailable";
    if (const auto* s = std::get_if<PasteboardSkipped>(&r)) return "Skipped " + std::string(skip_reason_word(s->reason));
    const ClipContent& c = std::get<PasteboardContent>(r).content;
    if (const auto* t = std::get_if<ClipText>(&c)) {
        return "Text " + ::testing::PrintToString(t->text) + " rtf=" + ::testing::PrintToString(t->rtf) +
               " html=" + ::testing::PrintToString(t->html);
    }
    // Only the size of the PNG goes into the line, so two pictures of equal length look the same
    // here. Tests that care about the pixels decode the PNG or compare its bytes.
    return "Image " + std::to_string(std::get<ClipImage>(c).png.size()) + " bytes";
}

// The clipboard is shared with the rest of the desktop session, so each test starts and ends with
// an empty one. If emptying fails in SetUp, its fatal assertion keeps the test body from running.
class ClipboardRead : public ::testing::Test {
protected:
    void SetUp() override { empty_clipboard(); }
    void TearDown() override { empty_clipboard(); }

    // Registering a name that already exists gives back the existing id, so these ids are the same
    // ones any other program gets for these names.
    const UINT png = format_id("PNG");
    const UINT image_png = format_id("image/png");
    const UINT rtf = format_id("Rich Text Format");
    const UINT html = format_id("HTML Format");
    const UINT group = format_id("FileGroupDescriptorW");
    const UINT exclude = format_id("ExcludeClipboardContentFromMonitorProcessing");
    const UINT viewer_ignore = format_id("Clipboard Viewer Ignore");
    const UINT can_include = format_id("CanIncludeInClipboardHistory");
    const UINT drop_effect = format_id("Preferred DropEffect");
};

// The RTF block is 15 bytes: 10 of RTF, a zero byte and "junk". The expected text ends before the
// zero, so what follows a terminator must not leak into the result.
TEST_F(ClipboardRead, TextAndItsFlavours) {
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"Gr\u00FC\u00DFe \U0001F600")},
                            {rtf, std::string("{\\rtf1 hi}\0junk", 15)},
                            {html, std::string("<b>hi</b>\0", 10)}});
    EXPECT_EQ(describe(windows_read(true).read),
              describe(PasteboardContent{ClipText{"Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", "{\\rtf1 hi}", "<b>hi</b>"}}));
}

// Only CF_TEXT is put on the clipboard. The system offers CF_UNICODETEXT made from it, and the
// text arrives that way.
TEST_F(ClipboardRead, NarrowTextArrivesThroughTheUnicodeFormat) {
    copy_from_other_thread({{CF_TEXT, std::string("plain ascii\0", 12)}});
    EXPECT_EQ(describe(windows_read(true).read), describe(PasteboardContent{ClipText{"plain ascii", {}, {}}}));
}

TEST_F(ClipboardRead, PngIsCutAfterItsEndChunk) {
    // 3 x 2 pixels at 4 bytes each make the 24 bytes.
    const std::string picture = png_of(3, 2, std::vector<unsigned char>(24, 0x7F));
    for (UINT format : {png, image_png}) {
        // A global memory block may be larger than the data put into it, so the 61 zero bytes
        // stand for such a tail. The result must equal the picture byte for byte, under either
        // format name.
        copy_from_other_thread({{format, picture + std::string(61, '\0')}});
        const PasteboardRead r = windows_read(true).read;
        ASSERT_TRUE(std::holds_alternative<PasteboardContent>(r)) << describe(r);
        EXPECT_EQ(std::get<ClipImage>(std::get<PasteboardContent>(r).content).png, picture);
    }
}

TEST_F(ClipboardRead, AlphaBitFieldsDibBecomesAPng) {
    // BI_ALPHABITFIELDS: red, green, blue and alpha masks after the 40-byte header.
    std::string dib = dib32(1, 1, "");
    // Byte 16 is the low byte of the compression field, after the size, width and height (4 bytes
    // each) and the planes and bit count (2 each). dib32 was given no pixels, so the masks
    // appended next directly follow the header and the pixel comes after them.
    dib[16] = 6;
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) put32(dib, mask);
    dib += std::string("\x01\x02\x03\x80", 4);
    copy_from_other_thread({{CF_DIB, dib}});
    const PasteboardRead read = windows_read(true).read;
    ASSERT_TRUE(std::holds_alternative<PasteboardContent>(read)) << describe(read);
    Result<Picture, std::string> picture = decode_png(std::get<ClipImage>(std::get<PasteboardContent>(read).content).png);
    ASSERT_TRUE(picture.ok());
    // The pixel bytes 01 02 03 80 are blue, green, red and alpha. As RGBA they become 3, 2, 1,
    // 0x80, so the alpha here is kept and not replaced by 255.
    EXPECT_EQ(picture->rgba, (std::vector<unsigned char>{3, 2, 1, 0x80}));
}

TEST_F(ClipboardRead, DibBecomesAnOpaquePng) {
    // 2 x 1, alpha 0 everywhere: the usual screenshot DIB.
    copy_from_other_thread({{CF_DIB, dib32(2, 1, std::string("\x01\x02\x03\0\x04\x05\x06\0", 8))}});
    const PasteboardRead r = windows_read(true).read;
    ASSERT_TRUE(std::holds_alternative<PasteboardContent>(r)) << describe(r);
    const Picture p = decode_png(std::get<ClipImage>(std::get<PasteboardContent>(r).content).png).value();
    EXPECT_EQ(p.width, 2u);
    // Both pixels came with alpha 0. Taken literally the picture would be invisible, so the
    // expected alpha is 255, with red and blue swapped into RGBA order.
    EXPECT_EQ(p.rgba, (std::vector<unsigned char>{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST_F(ClipboardRead, OutcomesByFormats) {
    const std::string picture = png_of(1, 1, {1, 2, 3, 255});
    const std::string text = utf16z(u"secret");
    // These are 32-bit little-endian values 0 and 1. The explicit length of 4 is needed because a
    // string built from the literal alone would stop at its first zero byte.
    const std::string zero("\0\0\0\0", 4), one("\1\0\0\0", 4);
    struct Case {
        const char* what;
        std::vector<Format> formats;
        bool skip_concealed;
        std::string expected;
    };
    const std::string secret_text = describe(PasteboardContent{ClipText{"secret", {}, {}}});
    const std::string image = "Image " + std::to_string(picture.size()) + " bytes";
    // The mixed cases fix which format wins: a file drop beats a text but loses to a picture,
    // while file descriptors beat even a picture. The marker formats with an empty string still
    // get a one-byte block, so it is their presence that counts. The history value is different:
    // only a full four-byte zero refuses, and two zero bytes leave the text readable.
    const Case cases[] = {
        {"nothing", {}, true, "Empty"},
        {"file drop with text", {{CF_HDROP, hdrop_of({u"C:\\a.txt"})}, {drop_effect, one}, {CF_UNICODETEXT, text}},
         true, "Skipped files"},
        {"file drop next to a picture", {{CF_HDROP, hdrop_of({u"C:\\a.png"})}, {png, picture}}, true, image},
        {"file descriptors next to a picture", {{group, std::string(600, '\0')}, {png, picture}}, true,
         "Skipped files"},
        {"excluded from monitors", {{CF_UNICODETEXT, text}, {exclude, ""}}, true, "Skipped concealed"},
        {"viewer ignore", {{CF_UNICODETEXT, text}, {viewer_ignore, ""}}, true, "Skipped concealed"},
        {"concealment not asked for", {{CF_UNICODETEXT, text}, {exclude, ""}}, false, secret_text},
        {"history refused", {{CF_UNICODETEXT, text}, {can_include, zero}}, true, "Skipped concealed"},
        {"history allowed", {{CF_UNICODETEXT, text}, {can_include, one}}, true, secret_text},
        {"history value too short", {{CF_UNICODETEXT, text}, {can_include, std::string("\0\0", 2)}}, true,
         secret_text},
        {"lone address beside its picture", {{CF_UNICODETEXT, utf16z(u" https://x.test/a.png\n")}, {png, picture}},
         true, image},
    };
    for (const Case& c : cases) {
        // Each copy empties the clipboard first, so no case sees the formats of the one before.
        copy_from_other_thread(c.formats);
        EXPECT_EQ(describe(windows_read(c.skip_concealed).read), c.expected) << c.what;
    }
}

TEST_F(ClipboardRead, FormatsTheSystemAddsChangeNothing) {
    // Windows (and Wine) add formats of their own, such as CF_TEXT beside CF_UNICODETEXT or
    // CF_BITMAP and CF_DIBV5 beside CF_DIB; what a copy is read as must not change with them.
    const std::string picture = png_of(1, 1, {1, 2, 3, 255});
    const std::string image = "Image " + std::to_string(picture.size()) + " bytes";
    struct Case {
        const char* what;
        std::vector<Format> formats;
        std::string expected;
    };
    // The plain "Image" for the lone DIB has no size, because that PNG is encoded by the reader.
    // Where a PNG was copied, the full line with its length is expected, also when a DIB lies
    // beside it.
    const Case cases[] = {
        {"nothing", {}, "Empty"},
        {"unicode text", {{CF_UNICODETEXT, utf16z(u"t")}}, describe(PasteboardContent{ClipText{"t", {}, {}}})},
        {"narrow text", {{CF_TEXT, std::string("t\0", 2)}}, describe(PasteboardContent{ClipText{"t", {}, {}}})},
        {"text with flavours, ignored by viewers",
         {{CF_UNICODETEXT, utf16z(u"t")}, {rtf, "{\\rtf1 t}"}, {html, "<p>t</p>"}, {viewer_ignore, ""}},
         "Skipped concealed"},
        {"dib", {{CF_DIB, dib32(1, 1, std::string(4, '\x10'))}}, "Image"},
        {"png and dib", {{png, picture}, {CF_DIB, dib32(1, 1, std::string(4, '\x10'))}}, image},
        {"file drop", {{CF_HDROP, hdrop_of({u"C:\\x.txt"})}, {drop_effect, std::string("\1\0\0\0", 4)}},
         "Skipped files"},
        {"file descriptors with text", {{group, std::string(600, '\0')}, {CF_UNICODETEXT, utf16z(u"x.txt")}},
         "Skipped files"},
        {"history refused alone", {{can_include, std::string("\0\0\0\0", 4)}}, "Skipped concealed"},
        {"history allowed alone", {{can_include, std::string("\1\0\0\0", 4)}}, "Empty"},
    };
    for (const Case& c : cases) {
        copy_from_other_thread(c.formats);
        const std::string got = describe(windows_read(true).read);
        // Compares only as many characters as the expectation has, so "Image" matches "Image 70
        // bytes". An expectation that is cut short would therefore also accept longer results.
        EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.what << ": " << got;
    }
}

TEST_F(ClipboardRead, OversizedOutsideInputIsRefusedWithoutTrust) {
    // A picture beyond the cap is too large, as a PNG beyond the size limit is, whether its rows
    // are all there or only announced: 8193 x 8192 pixels at 1 bit, and 100000 x 100000 pixels in
    // a few bytes. Neither is read further than its header.
    std::string over_cap = dib32(8193, 8192, std::string(8, '\0') + std::string(std::size_t{1028} * 8192, '\0'));
    // A row of 8193 one-bit pixels needs 1025 bytes, padded to a multiple of four: the 1028 used
    // above. The 8 bytes before the rows are the palette of two colours. Bytes 14 and 32 are the
    // low bytes of their header fields, whose other bytes are already zero.
    over_cap[14] = 1;  // bits per pixel
    over_cap[32] = 2;  // colours used
    // The announced 10,000,000,000 pixels don't fit in 32 bits, so a size check that multiplied in
    // 32 bits could wrap to a small number. The block itself has only 104 bytes.
    std::string bomb = dib32(100000, 100000, std::string(64, '\0'));
    for (const std::string& dib : {over_cap, bomb}) {
        copy_from_other_thread({{CF_DIB, dib}});
        EXPECT_EQ(describe(windows_read(true).read), "Skipped too_large");
    }
    // A header size larger than the block is no picture at all.
    std::string liar = dib32(1, 1, std::string(4, '\0'));
    // Now the header claims 124 bytes, while the block holds 40 of header and 4 of pixels.
    liar[0] = 124;
    copy_from_other_thread({{CF_DIB, liar}});
    EXPECT_EQ(describe(windows_read(true).read), "Empty");
    // With a text beside it the text is the copy.
    copy_from_other_thread({{CF_DIB, bomb}, {CF_UNICODETEXT, utf16z(u"caption")}});
    EXPECT_EQ(describe(windows_read(true).read), describe(PasteboardContent{ClipText{"caption", {}, {}}}));
    // One unit over the text limit; the copy out of the clipboard stops right there.
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(std::u16string(max_text_bytes + 1, u'a'))}});
    // Each "a" is one UTF-16 unit and one UTF-8 byte, so the text is one byte over the limit
    // although its block is more than twice that size. The next copy, exactly at the limit, must
    // arrive whole.
    EXPECT_EQ(describe(windows_read(true).read), "Skipped too_large");
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(std::u16string(max_text_bytes, u'a'))}});
    const PasteboardRead at_limit = windows_read(true).read;
    ASSERT_TRUE(std::holds_alternative<PasteboardContent>(at_limit));
    EXPECT_EQ(std::get<ClipText>(std::get<PasteboardContent>(at_limit).content).text.size(), max_text_bytes);
}

TEST_F(ClipboardRead, HeldClipboardIsUnavailableAfterTheRetries) {
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"held")}});
    // Starts with an outcome and a count that the checks below reject, so a passing test can't owe
    // its result to these initial values.
    PasteboardCapture r{PasteboardEmpty{}, 0};
    std::chrono::steady_clock::duration took{};
    {
        // The holder lives only in this block. Its destructor closes the clipboard and joins its
        // thread, so the later read finds it free.
        ClipboardHolder holder;
        ASSERT_TRUE(holder.holding());
        const auto start = std::chrono::steady_clock::now();
        r = windows_read(true);
        took = std::chrono::steady_clock::now() - start;
    }
    // Not Empty: the change has yet to be read.
    EXPECT_EQ(describe(r.read), "Unavailable");
    EXPECT_EQ(r.change_count, std::nullopt) << "a read that never held the clipboard knows no count";
    // The lower bound shows that the read kept trying for a while before giving up, the upper one
    // that it does give up.
    EXPECT_GE(took, 320ms);
    EXPECT_LT(took, 3000ms);
    // Once it is free again the same content is read, with the count of that change.
    const PasteboardCapture again = windows_read(true);
    EXPECT_EQ(describe(again.read), describe(PasteboardContent{ClipText{"held", {}, {}}}));
    // Holds only while no other program copies between the read and this call.
    EXPECT_EQ(again.change_count, GetClipboardSequenceNumber());
}

TEST_F(ClipboardRead, AFormatItsOwnerFailsToRenderLeavesWhatCouldBeHad) {
    const std::vector<Format> formats = {{CF_UNICODETEXT, utf16z(u"rendered on request")},
                                         {rtf, std::string("{\\rtf1 x}\0", 10)},
                                         {html, std::string("<i>x</i>\0", 9)}};
    {
        // Rendered whole: delayed rendering as such is read like any copy.
        DelayedRenderingOwner owner(formats, {});
        ASSERT_EQ(owner.failure(), "");
        EXPECT_EQ(describe(windows_read(false).read),
                  describe(PasteboardContent{ClipText{"rendered on request", "{\\rtf1 x}", "<i>x</i>"}}));
        // At least one request proves that the data came through WM_RENDERFORMAT. The exact number
        // is left open.
        EXPECT_GE(owner.render_requests(rtf), 1);
    }
    // For the refused RTF the owner records the request but sets no data, so the format stays
    // listed on the clipboard while asking for it yields nothing.
    DelayedRenderingOwner owner(formats, {rtf});
    ASSERT_EQ(owner.failure(), "");
    const PasteboardRead r = windows_read(false).read;
    ASSERT_EQ(describe(r), "Unavailable") << "the change is read again before a format counts as absent";
    const auto& unavailable = std::get<PasteboardUnavailable>(r);
    ASSERT_NE(unavailable.partial, nullptr);
    // The partial item goes through the same classification as a normal read. The text and HTML
    // survive and only the RTF is empty.
    EXPECT_EQ(describe(read_pasteboard_item(*unavailable.partial, false)),
              describe(PasteboardContent{ClipText{"rendered on request", {}, "<i>x</i>"}}));
    EXPECT_GE(owner.render_requests(rtf), 1);
}

// Many programs open the clipboard without a window. A read made while such a program is in the
// middle of its copy must not take the clipboard from it (Wine lets a second open without a window
// do that), or the program's text never reaches the clipboard.
TEST_F(ClipboardRead, ReadDuringAnotherProgramsCopyLeavesItsCopyWhole) {
    // Guards stage, which makes the two threads take turns: the copier opens and empties, the test
    // reads, then the copier sets its text and closes.
    std::mutex mutex;
    std::condition_variable cv;
    int stage = 0;  // 1: the copier has emptied the clipboard; 2: the read is over
    bool set_ok = false, close_ok = false;
    std::thread copier([&] {
        const bool opened = open_clipboard_patiently(nullptr);
        const bool emptied = opened && EmptyClipboard() != FALSE;
        {
            std::lock_guard lock(mutex);
            // Set even when opening or emptying failed, or the test thread would wait forever. The
            // copier looks at those results only after stage 2.
            stage = 1;
        }
        cv.notify_all();
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return stage == 2; });
        if (!opened || !emptied) return;
        const std::string text = utf16z(u"copied meanwhile");
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size());
        std::memcpy(GlobalLock(block), text.data(), text.size());
        GlobalUnlock(block);
        // On success the system owns the block and it must not be freed here. On failure it still
        // belongs to this thread.
        set_ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!set_ok) GlobalFree(block);
        close_ok = CloseClipboard() != FALSE;
    });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return stage == 1; });
    }
    const PasteboardRead during = windows_read(false).read;
    {
        std::lock_guard lock(mutex);
        stage = 2;
    }
    cv.notify_all();
    // The join also makes set_ok and close_ok readable without the lock: they are plain bools
    // written by the copier.
    copier.join();
    EXPECT_EQ(describe(during), "Unavailable") << "the read waits for its turn, and has yet to see this change";
    EXPECT_TRUE(set_ok) << "the copier lost the clipboard in the middle of its copy";
    EXPECT_TRUE(close_ok);
    EXPECT_EQ(describe(windows_read(false).read), describe(PasteboardContent{ClipText{"copied meanwhile", {}, {}}}));
}

TEST(ClipboardFormatNames, RealFormatIds) {
    // The recognised names are looked up once; any other registered format needs no name.
    const KnownFormats known = known_clipboard_formats();
    EXPECT_EQ(known.registered.size(), known_registered_names.size());
    const UINT registered = format_id("Tavrin \u00C9t\u00E9 Test Format");
    ASSERT_NE(registered, 0u);
    // The name has letters outside ASCII, so the ids agree only if the engine's conversion to a
    // wide name gives the same name as the helper's.
    EXPECT_EQ(register_clipboard_format("Tavrin \u00C9t\u00E9 Test Format"), registered);
    EXPECT_EQ(known_format_name(known, registered), "CF_" + std::to_string(registered));
    EXPECT_EQ(known_format_name(known, CF_UNICODETEXT), "CF_UNICODETEXT");
    EXPECT_EQ(known_format_name(known, CF_DIBV5), "CF_DIBV5");
    // An id without a recognised name is shown by its number, even a predefined one such as 3.
    EXPECT_EQ(known_format_name(known, 3), "CF_3");
    EXPECT_EQ(known_format_name(known, 0xFFFF), "CF_65535");
    for (std::string_view name : known_registered_names)
        EXPECT_EQ(known_format_name(known, format_id(name)), name);
}

TEST(ClipboardChangeCount, FollowsTheSequenceNumber) {
    const std::uint64_t before = windows_change_count();
    EXPECT_EQ(before, GetClipboardSequenceNumber());
    copy_from_other_thread({{CF_UNICODETEXT, utf16z(u"count")}});
    // Asks only for a different number, not for the next one, since a single copy both empties the
    // clipboard and sets data.
    EXPECT_NE(windows_change_count(), before);
}

// The session the sequence numbers belong to: this logon, since this start of the system.
TEST(ClipboardChangeCount, BelongToThisLogonSinceTheSystemStarted) {
    const PasteboardSession now = windows_clipboard_session();
    EXPECT_EQ(now.logon.size(), 16u) << now.logon;
    EXPECT_EQ(now.logon.find_first_not_of("0123456789abcdef"), std::string::npos) << now.logon;
    const std::int64_t ms_now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    // Both values are milliseconds since the epoch of the system clock, and the start can't lie in
    // the future.
    EXPECT_LE(now.system_started_ms, ms_now);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The two readings are compared with same_pasteboard_session and not field by field, so the
    // test doesn't demand equal start times.
    EXPECT_TRUE(same_pasteboard_session(now, windows_clipboard_session()));
}

LRESULT CALLBACK plain_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(SourceApp, ProgramOfTheForegroundWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = plain_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavrinClipTestForeground";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"foreground", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                  100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Windows may refuse this request, so its result isn't relied on. The check after the message
    // loop decides whether the test can go on.
    SetForegroundWindow(window);
    // Handles the messages already queued for the new window. PeekMessageW doesn't wait, so the
    // loop ends once the queue is empty.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (GetForegroundWindow() != window) {
        // The window is destroyed first because GTEST_SKIP returns from the test.
        DestroyWindow(window);
        GTEST_SKIP() << "this desktop gives the test no foreground window";
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The foreground window belongs to this process, so the source program must be the test's own
    // executable, without folder and extension.
    const std::string expected = program_file_stem(wide_to_utf8(path));
    // Pins the name as a literal too, since expected comes from an engine helper. Renaming the
    // test program means changing it here.
    EXPECT_EQ(expected, "core_pasteboard_win_tests");
    EXPECT_EQ(windows_source_app(), expected);
    DestroyWindow(window);
}

}  // namespace
}  // namespace tavrin
