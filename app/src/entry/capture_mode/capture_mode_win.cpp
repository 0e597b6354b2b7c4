#include "entry/capture_mode/capture_mode_win.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/file_read.hpp"
#include "base/folder_entries.hpp"
#include "base/handles_gdi_win.hpp"
#include "base/posted_messages_win.hpp"
#include "base/start_thread.hpp"
#include "base/text.hpp"
#include "features/capture/capture_files.hpp"
#include "features/capture/overlay_win.hpp"
#include "features/recording/probe_win.hpp"
#include "features/recording/recording_control_win.hpp"
#include "gui/preview/preview_files.hpp"
#include "platform/console/console.hpp"
#include "platform/sys/monitor_win.hpp"

namespace tavrin {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr UINT_PTR kRepaintTimer = 1;
constexpr wchar_t kWindowClass[] = L"TavrinClipboardManagerCaptureTest";

// The work area's top-left corner of the primary monitor (the one holding (0, 0)).
PixelPoint work_area_corner() {
    const PixelRect work = monitor_at({0, 0}).work;
    return {work.left, work.top};
}

// A thread that could not be started is the same as one whose input went nowhere: the check
// after it tells.
using TestThread = Result<std::thread, std::error_code>;

void join(TestThread& thread) {
    if (thread && thread->joinable()) thread->join();
}

Result<PictureSize, std::string> decoded_file_size(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes) return err(std::move(bytes).error());
    if (!*bytes) return err(std::string("the file isn't there"));
    auto picture = gui::preview::decode_picture(**bytes);
    if (!picture) return err(std::move(picture).error());
    return PictureSize{picture->width, picture->height};
}

// --- The steps of the run -----------------------------------------------------------------------

struct Run {
    CheckRun checks;
    std::filesystem::path folder;
    CaptureTestGeometry geometry;
    std::vector<std::filesystem::path> files;
};

std::optional<Picture> run_selection_group(Run& run) {
    print_group_header(run.checks, kOverlayGroup);
    const PixelPoint start = run.geometry.drag_start;
    const PixelPoint end = run.geometry.drag_end;
    std::atomic<bool> dragged_answered{false};
    auto drag = start_thread("test-drag",
                             [start, end, &dragged_answered] { capture_test_drag(start, end, dragged_answered); });
    // Without its input thread the overlay would wait for ever.
    std::optional<AreaSelection> selected = drag ? select_area(SelectionMode::Screenshot) : std::nullopt;
    dragged_answered = true;
    join(drag);
    const std::optional<PixelRect> rect = selected ? std::optional<PixelRect>(selected->rect) : std::nullopt;
    const CheckVerdict dragged = drag_verdict(rect, run.geometry.expected_selection);
    report_check(run.checks, kDragSelectsCheck, dragged.passed, dragged.detail);
    std::optional<Picture> picture = selected ? std::move(selected->picture) : std::nullopt;
    const CheckVerdict pixels = pixels_verdict(picture);
    report_check(run.checks, kPixelsCheck, pixels.passed, pixels.detail);

    std::atomic<bool> key_answered{false};
    auto key = start_thread("test-key", [&key_answered] { capture_test_key(key_answered); });
    const std::optional<AreaSelection> cancelled = key ? select_area(SelectionMode::Record) : std::nullopt;
    key_answered = true;
    join(key);
    report_check(run.checks, kEscCancelsCheck, key.ok() && !cancelled.has_value());
    return picture;
}

void run_screenshot_group(Run& run, const std::optional<Picture>& picture) {
    print_group_header(run.checks, kScreenshotGroup);
    if (!picture) return;
    for (const PictureFormat format : {PictureFormat::Png, PictureFormat::Jpeg}) {
        auto saved = save_screenshot(run.folder, *picture, format);
        if (!saved) {
            report_check(run.checks, kSavedCheck, false, saved.error());
            continue;
        }
        const CheckVerdict back = read_back_verdict(decoded_file_size(*saved), {picture->width, picture->height});
        report_check(run.checks, read_back_text(*saved, picture->width, picture->height), back.passed, back.detail);
        run.files.push_back(*saved);
    }
}

void run_recording_case(Run& run, const CaptureTestCase& c) {
    const std::filesystem::path path = recording_test_path(run.folder, c.fps);
    auto [sender, receiver] = make_channel<recording::RecordResult>();
    recording::RecordRequest request;
    request.path = path;
    request.longest = c.limit;
    request.area = run.geometry.recording_area;
    request.fps = c.fps;
    request.half = c.half;
    request.pointer = c.pointer;
    request.audio = c.audio;
    request.frame = true;
    auto started = recording::start_recording(std::move(request), send_recording_result(std::move(sender)));
    if (!started) {
        report_check(run.checks, c.name, false, started.error());
        return;
    }
    const RecordingHandle& handle = *started;
    if (c.stop_after) {
        std::this_thread::sleep_for(*c.stop_after);
        report_check(run.checks, kElapsedCheck,
                     elapsed_shown(handle.recorded_ms->load(), handle.started, steady_clock::now()));
        handle.stop->store(true);
    }
    std::optional<recording::RecordResult> received;
    const RecvStatus status = receiver.recv_for(c.limit + std::chrono::seconds(20), &received);
    if (status != RecvStatus::Received || !received || !*received) {
        report_check(run.checks, c.name, false, missing_outcome_detail(status, received));
        return;
    }
    const recording::Outcome& outcome = received->value();
    // The recorder never replaces a file that is already there: it takes the next free name and
    // says which. Listing the asked-for name would probe, and then delete, the user's file.
    const std::filesystem::path recorded = outcome.path;
    run.files.push_back(recorded);
    report_check(run.checks, finished_text(c.name, outcome), handle.finished->load());

    const auto report = recording::probe_recording_file(recorded, std::nullopt);
    if (!report) {
        report_check(run.checks, kReadsBackCheck, false, report.error());
        return;
    }
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(recorded, ec);
    if (run.checks.write) run.checks.write(probe_info_line(recorded, *report, ec ? 0 : size));
    for (const auto& [text, verdict] : {std::pair{kSizeCheck, size_verdict(*report, c)},
                                        std::pair{kDurationCheck, duration_verdict(*report, c)},
                                        std::pair{kFramesCheck, frames_verdict(*report, c)},
                                        std::pair{kColoursCheck, colours_verdict(*report)},
                                        std::pair{kSoundCheck, sound_verdict(*report, c)}}) {
        report_check(run.checks, text, verdict.passed, verdict.detail);
    }
}

void delete_test_files(Run& run) {
    // The folder is the user's: a link put at a test file's name stays, and so does what it leads to.
    for (const auto& file : run.files) (void)remove_plain_file(file);
    bool gone = true;
    for (const auto& file : run.files) {
        std::error_code ec;
        // A file whose state can't be read may still be there.
        const bool there = std::filesystem::exists(file, ec);
        if (there || ec) gone = false;
    }
    report_check(run.checks, kDeletedCheck, gone);
}

// Esc down, then at once up: two inputs of their own.
void press_escape() {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_ESCAPE;
    input.ki.wScan = 0;
    input.ki.dwFlags = 0;
    SendInput(1, &input, sizeof(INPUT));
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(INPUT));
}

}  // namespace

// --- Input --------------------------------------------------------------------------------------

void send_mouse_steps(const std::vector<MouseStep>& steps) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    for (const MouseStep& step : steps) {
        const AbsoluteMouse at = absolute_mouse(step.x, step.y, left, top, width, height);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = at.dx;
        input.mi.dy = at.dy;
        input.mi.mouseData = 0;
        input.mi.dwFlags = step.flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_VIRTUALDESK | MOUSEEVENTF_ABSOLUTE;
        input.mi.time = 0;
        input.mi.dwExtraInfo = 0;
        SendInput(1, &input, sizeof(INPUT));
        std::this_thread::sleep_for(milliseconds(60));
    }
}

// The overlay must be on screen before the first step of a drag: steps sent earlier go to whatever
// is under the pointer (a fixed 700 ms was not always enough on a busy machine).
void wait_for_overlay(const std::atomic<bool>& answered) {
    const auto deadline = steady_clock::now() + kOverlayPatience;
    while (!answered && steady_clock::now() < deadline) {
        const HWND overlay = FindWindowW(kOverlayClassName, kOverlayTitle);
        if (overlay != nullptr && IsWindowVisible(overlay)) return;
        std::this_thread::sleep_for(milliseconds(50));
    }
}

void capture_test_drag(PixelPoint start, PixelPoint end, const std::atomic<bool>& answered) {
    wait_for_overlay(answered);
    send_mouse_steps(drag_steps(start, end));
    nudge_until_answered(answered, kOverlayPatience, kEscInterval, press_escape);
}

void capture_test_key(const std::atomic<bool>& answered) {
    std::this_thread::sleep_for(milliseconds(700));
    press_escape();
    nudge_until_answered(answered, kOverlayPatience, kEscInterval, press_escape);
}

void capture_test_sweep(PixelPoint origin) {
    for (const MouseStep& step : sweep_steps(origin)) send_mouse_steps({step});
}

recording::RecordingFinished send_recording_result(Sender<recording::RecordResult> sender) {
    return SendRecordingResult{std::move(sender)};
}

// --- The test window ----------------------------------------------------------------------------

LRESULT CALLBACK capture_test_wnd_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            RECT client{};
            GetClientRect(window, &client);
            const BrushOwner fill(CreateSolidBrush(
                RGB(kCaptureTestColour[0], kCaptureTestColour[1], kCaptureTestColour[2])));
            FillRect(dc, &client, fill.get());
            // A bar that moves a pixel every 16 ms, so that consecutive frames differ.
            const std::int32_t x = bar_left(GetTickCount(), client.right - client.left);
            const RECT bar{x, 4, x + 40, 34};
            const BrushOwner white(CreateSolidBrush(RGB(255, 255, 255)));
            FillRect(dc, &bar, white.get());
            EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void capture_test_window_thread(PixelPoint position, Sender<HWND> handle) {
    const MessageHook posted_pointers = filter_posted_pointers();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.style = 0;
    cls.lpfnWndProc = capture_test_wnd_proc;
    cls.hInstance = module;
    cls.lpszClassName = kWindowClass;
    RegisterClassExW(&cls);  // already registered by an earlier run in this process: fine
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kWindowClass, kWindowClass, WS_POPUP | WS_VISIBLE,
                                  position.x, position.y, 360, 240, nullptr, nullptr, module, nullptr);
    if (window != nullptr) SetTimer(window, kRepaintTimer, 16, nullptr);
    if (!handle.send(window)) {
        // The test gave up waiting: the window goes with this thread.
        if (window != nullptr) DestroyWindow(window);
        return;
    }
    if (window == nullptr) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// --- The run ------------------------------------------------------------------------------------

bool run_capture_test(const std::filesystem::path& folder, bool keep, const LineWriter& write) {
    Run run;
    run.checks.write = write;
    run.folder = folder;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);  // a failure shows in the checks that need it

    const PixelPoint corner = work_area_corner();
    run.geometry = capture_test_geometry(corner.x, corner.y);

    HWND window = nullptr;
    {
        auto [sender, receiver] = make_channel<HWND>();
        const PixelPoint at{run.geometry.window.left, run.geometry.window.top};
        // Not waited for: it ends with the process.
        static_cast<void>(start_detached_thread("test-window", [at, s = std::move(sender)]() mutable {
            capture_test_window_thread(at, std::move(s));
        }));
        std::optional<HWND> got;
        if (receiver.recv_for(milliseconds(5000), &got) == RecvStatus::Received && got) window = *got;
    }
    report_check(run.checks, kWindowUpCheck, window != nullptr);

    std::this_thread::sleep_for(milliseconds(400));
    POINT pointer{};
    GetCursorPos(&pointer);

    const std::optional<Picture> picture = run_selection_group(run);
    run_screenshot_group(run, picture);

    print_group_header(run.checks, kRecordingGroup);
    const PixelPoint sweep_at = run.geometry.sweep_origin;
    auto sweep = start_thread("test-sweep", [sweep_at] { capture_test_sweep(sweep_at); });
    for (const CaptureTestCase& c : kCaptureTestCases) run_recording_case(run, c);
    join(sweep);
    send_mouse_steps({MouseStep{pointer.x, pointer.y, 0}});
    if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);

    if (!keep) delete_test_files(run);
    print_summary(write, kCaptureTestLabel, run.checks.tally);
    return run.checks.tally.failed == 0;
}

bool run_capture_test(const std::filesystem::path& folder, bool keep) {
    return run_capture_test(folder, keep, [](std::string_view line) { console_write(line); });
}

}  // namespace tavrin
