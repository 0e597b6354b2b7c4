// The recorder's figures under Wine with the test services (GDI grab, NV12, openh264 and our
// muxer): frames a second sustained at 1920×1080 and 1280×720, at 30 and 60 fps, the time each
// stage takes and the share of slots skipped or filled with a repeated picture. It runs the
// recorder's own entry (record_screen's path with its loop's stage clock) over a window that
// scrolls a page of text-like blocks, as a screen being read would. tools/bench-recorder.sh runs it.
//   recorder_bench.exe [--keep] [SECONDS] [WIDTHxHEIGHT@FPS[+half][+sound][+nopointer] ...]
//   (default 4 s; the four cases above)
// --keep leaves the videos in %TEMP%\tavrin-recorder-bench for a look at them.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/handles_com_win.hpp"
#include "features/recording/recorder.hpp"

using namespace tavrin;

namespace {

struct Case {
    int width = 0, height = 0;
    std::uint32_t fps = 30;
    bool half = false;
    bool sound = false;
    bool pointer = true;
};

// A page twice the window's height of grey "words" and a few coloured blocks on white, scrolled
// by 4 pixels every 16 ms by its own thread.
class ScrollingPage {
public:
    ScrollingPage(int w, int h) : w_(w), h_(h) {
        thread_ = std::thread([this] { run(); });
        while (!ready_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~ScrollingPage() {
        done_ = true;
        thread_.join();
    }

private:
    void run() {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w_, -2 * h_, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP page = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* px = static_cast<std::uint32_t*>(bits);
        std::fill(px, px + static_cast<std::size_t>(w_) * 2 * h_, 0xFFFFFFu);
        std::mt19937 random(11);
        auto fill = [&](int x0, int y0, int x1, int y1, std::uint32_t c) {
            for (int y = std::max(0, y0); y < std::min(2 * h_, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) px[static_cast<std::size_t>(y) * w_ + x] = c;
        };
        for (int y = 20; y + 14 < 2 * h_; y += 22) {  // lines of words
            for (int x = 40 + static_cast<int>(random() % 30); x < w_ - 80;) {
                const int word = 12 + static_cast<int>(random() % 70);
                fill(x, y, x + word, y + 12, 0x303030u + (random() % 0x40) * 0x010101u);
                x += word + 8;
            }
            if (random() % 9 == 0) {
                fill(w_ / 2, y, w_ / 2 + 300, y + 120, 0x2060C0u + (random() % 0x60) * 0x010000u);
            }
        }
        HDC page_dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(page_dc, page);

        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TavrinBenchPage";
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP,
                                    0, 0, w_, h_, nullptr, nullptr, wc.hInstance, nullptr);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        ready_ = true;
        int offset = 0;
        while (!done_.load()) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            HDC dc = GetDC(hwnd);
            BitBlt(dc, 0, 0, w_, h_, page_dc, 0, offset, SRCCOPY);
            ReleaseDC(hwnd, dc);
            GdiFlush();
            offset = (offset + 4) % h_;
            Sleep(16);
        }
        DestroyWindow(hwnd);
        SelectObject(page_dc, old);
        DeleteDC(page_dc);
        DeleteObject(page);
    }

    int w_, h_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

double ms(std::chrono::nanoseconds t) { return std::chrono::duration<double, std::milli>(t).count(); }

void run(const Case& c, int seconds, const std::filesystem::path& folder, bool keep) {
    ScrollingPage page(c.width, c.height);
    RecordRequest request;
    request.path = folder / ("bench-" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-" +
                             std::to_string(c.fps) + ".mp4");
    request.longest = std::chrono::seconds(seconds);
    request.area = {0, 0, c.width, c.height};
    request.fps = c.fps;
    request.half = c.half;
    request.pointer = c.pointer;
    request.audio = c.sound;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> elapsed{0};
    auto [sender, receiver] = make_channel<StartReport>();
    recording::LoopStats s;
    RecorderSeams seams;
    seams.stats = &s;
    const RecorderRun got = record_screen_with(request, stop, elapsed, sender, seams);
    if (!got.result) {
        std::printf("%dx%d@%u: %s\n", c.width, c.height, c.fps, got.result.error().c_str());
        return;
    }
    const char* shape = c.half ? " half" : "";
    const recording::Outcome& o = got.result.value();
    const double secs = std::chrono::duration<double>(o.duration).count();
    const double frames = static_cast<double>(o.frames);
    const auto slots = static_cast<double>(s.last_slot + 1);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(o.path, ec);
    // The writer runs beside the passes: the slower of the two sides sets the pace.
    const double busy = std::max(ms(s.grab + s.pointer + s.convert), ms(s.write)) / frames;
    std::printf("%4dx%-4d @%2u fps%s%s: %6.1f frames/s written (%llu in %.2f s), skipped %4.1f %% of slots (%llu "
                "for the writer), repeated %4.1f %%, %.1f Mbit/s\n",
                c.width, c.height, c.fps, shape, c.sound ? (o.audio ? " +sound" : " (no sound device)") : "",
                frames / secs, static_cast<unsigned long long>(o.frames), secs, 100.0 * (slots - frames) / slots,
                static_cast<unsigned long long>(s.writer_behind), 100.0 * static_cast<double>(s.repeats) / frames,
                static_cast<double>(bytes) * 8 / secs / 1e6);
    std::printf("    per frame: grab %6.2f ms, pointer %5.2f ms, convert %5.2f ms; encode+write %6.2f ms on its own "
                "thread; the slower side %6.2f ms (at most %.0f frames/s); idle %5.2f ms\n",
                ms(s.grab) / frames, ms(s.pointer) / frames, ms(s.convert) / frames, ms(s.write) / frames, busy,
                1000.0 / busy, ms(s.waiting) / frames);
    // What the loop could keep up with if the encoder cost nothing (the shipped program's is Media
    // Foundation's, often on the graphics card).
    const double capture_side = ms(s.grab + s.pointer + s.convert) / frames;
    std::printf("    passes %llu, new pictures %llu, grab per pass %.2f ms; without the encoder %.2f ms a frame "
                "(at most %.0f frames/s), the conversion %.0f %% of it\n",
                static_cast<unsigned long long>(s.passes), static_cast<unsigned long long>(s.pictures),
                ms(s.grab) / static_cast<double>(s.passes), capture_side, 1000.0 / capture_side,
                100.0 * ms(s.convert) / frames / capture_side);
    std::printf("    window messages %.2f ms a pass (the sound has a thread of its own)\n",
                ms(s.messages) / static_cast<double>(s.passes));
    if (!keep) std::filesystem::remove(o.path, ec);
}

}  // namespace

int main(int argc, char** argv) {
    ComApartment com(COINIT_MULTITHREADED);
    int seconds = 4;
    bool keep = false;
    std::vector<Case> cases;
    for (int i = 1; i < argc; ++i) {
        Case c;
        if (std::string(argv[i]) == "--keep") {
            keep = true;
        } else if (std::sscanf(argv[i], "%dx%d@%u", &c.width, &c.height, &c.fps) == 3) {
            // Suffixes: "+half" records at half size, "+sound" with the computer's sound,
            // "+nopointer" without drawing the pointer.
            const std::string arg = argv[i];
            c.half = arg.find("+half") != std::string::npos;
            c.sound = arg.find("+sound") != std::string::npos;
            c.pointer = arg.find("+nopointer") == std::string::npos;
            cases.push_back(c);
        } else {
            seconds = std::max(1, std::atoi(argv[i]));
        }
    }
    if (cases.empty()) cases = {{1920, 1080, 30}, {1920, 1080, 60}, {1280, 720, 30}, {1280, 720, 60}};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tavrin-recorder-bench";
    std::filesystem::create_directories(folder);
    std::printf("recorder under Wine, test services (GDI grab, openh264 + muxer), pointer and frame on, %d s each\n",
                seconds);
    for (const Case& c : cases) run(c, seconds, folder, keep);
    std::error_code ec;
    if (!keep) std::filesystem::remove_all(folder, ec);
    return 0;
}
