// The picture source of the copy with the test services: a GDI grab of the capture rectangle, since Wine
// has no desktop duplication.
#include "features/recording/recorder_source_win.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_win.hpp"
#include "base/handles_gdi_win.hpp"
#include "base/os_error_win.hpp"
#include "features/recording/recorder_rules.hpp"
#include "platform/folders/folders.hpp"
#include "platform/sys/window_win.hpp"

namespace tavrin::recording {

namespace {

// A set-up step the system refused: its words and code go to capture.log, the user reads what it
// means for recording.
std::string screen_refused(std::string_view step, HRESULT hr) {
    log_line(kCaptureLog, screen_capture_log_line(step, hr_text(hr)));
    return std::string(screen_capture_refusal(static_cast<std::int32_t>(hr)));
}

// The GDI grab: like a desktop that changes at every refresh of a 60 Hz screen. A wait ends with
// a picture at the next refresh or when its time is up, whichever comes first, and at once when a
// refresh has passed since the last picture (as duplication hands over a frame already presented).
class GdiSource final : public FrameSource {
public:
    explicit GdiSource(const CaptureRect& capture) : capture_(capture) {}
    bool open() {
        bitmap_.reset(create_top_down_dib(nullptr, static_cast<std::int32_t>(capture_.width),
                                          static_cast<std::int32_t>(capture_.height), &bits_));
        if (!bitmap_ || bits_ == nullptr) return false;
        // Held for the recording: under Wine each GetDC and ReleaseDC is a wineserver round trip,
        // which a pass on a busy machine can't afford.
        screen_.emplace(nullptr);
        if (!*screen_) return false;
        dc_.reset(CreateCompatibleDC(screen_->get()));
        if (!dc_) return false;
        selected_.emplace(dc_.get(), bitmap_.get());
        // Under Wine the first grab sets up the X server's image transfer (on a busy machine
        // for over 100 ms): done here, in the setup, that costs the recording no slots.
        grab();
        return true;
    }
    AcquireResult acquire(std::uint32_t timeout_ms, std::span<std::uint8_t> bgra) override {
        std::chrono::nanoseconds waited{0};
        if (grabbed_) {
            const auto before = std::chrono::steady_clock::now();
            const auto refresh = last_grab_ + kRefresh;
            if (before < refresh) {
                const auto until_refresh = std::chrono::ceil<std::chrono::milliseconds>(refresh - before).count();
                Sleep(static_cast<DWORD>(std::min<std::int64_t>(until_refresh, timeout_ms)));
                waited = std::chrono::steady_clock::now() - before;
            }
        }
        grabbed_ = true;
        last_grab_ = std::chrono::steady_clock::now();
        if (!grab()) return {Acquired::None, {}, waited};
        std::memcpy(bgra.data(), bits_, std::min<std::size_t>(bgra.size(), std::size_t{capture_.width} * 4 * capture_.height));
        return {Acquired::New, {}, waited};
    }
    Status<std::string> reopen(const std::atomic<bool>&) override { return ok_unit; }

private:
    bool grab() {
        const BOOL copied = BitBlt(dc_.get(), 0, 0, static_cast<int>(capture_.width), static_cast<int>(capture_.height),
                                   screen_->get(), capture_.left, capture_.top, SRCCOPY | CAPTUREBLT);
        if (copied) GdiFlush();
        return copied != FALSE;
    }

    CaptureRect capture_;
    // Released in reverse order: the bitmap put out of the memory DC, the DC, the bitmap, the screen's DC.
    std::optional<WindowDc> screen_;
    BitmapOwner bitmap_;
    void* bits_ = nullptr;
    MemoryDc dc_;
    std::optional<Selected> selected_;
    bool grabbed_ = false;
    std::chrono::steady_clock::time_point last_grab_{};
    static constexpr std::chrono::nanoseconds kRefresh{16'666'667};
};

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        reinterpret_cast<std::vector<OutputCandidate>*>(list)->push_back({from_rect(info.rcMonitor), true});
    }
    return TRUE;
}

}  // namespace

std::optional<std::string> screen_recording_refusal() {
    const WindowDc screen(nullptr);
    if (!screen) return screen_refused("the screen grab", HRESULT_FROM_WIN32(GetLastError()));
    return std::nullopt;
}

Result<OpenedSource, std::string> open_frame_source(const PixelRect& area) {
    std::vector<OutputCandidate> monitors;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    const std::optional<ChosenOutput> chosen = choose_output(area, monitors);
    if (!chosen) return err(std::string(kNoScreenText));
    const std::optional<CaptureRect> capture = capture_rect(chosen->clipped);
    if (!capture) return err(std::string(kTooSmallText));
    auto source = std::make_unique<GdiSource>(*capture);
    if (!source->open()) return err(screen_refused("the screen grab", HRESULT_FROM_WIN32(GetLastError())));
    return OpenedSource{*capture, std::move(source)};
}

}  // namespace tavrin::recording
