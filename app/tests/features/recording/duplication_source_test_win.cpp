// Desktop duplication after Windows took it away, against a fake output that keeps DXGI's rule:
// one duplication per output at a time (a second one is refused with E_INVALIDARG while the first
// is alive), and "not now" answers while the desktop is switching. Wine has no duplication, so
// the fake stands in for it behind the source's one call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "com_fake_win.hpp"
#include "features/recording/duplication_retry.hpp"
#include "features/recording/duplication_source_win.hpp"

namespace tavrin::recording {
namespace {

// What the fake display saw, in order: "duplicate #N", "refused …", "release #N", "acquire #N",
// "sleep N".
struct Display {
    std::vector<std::string> calls;
    int alive = 0;        // duplications not yet released
    int made = 0;
    std::vector<HRESULT> answers;  // the next DuplicateOutput answers, before it works again
    HRESULT acquire_answer = DXGI_ERROR_WAIT_TIMEOUT;
    bool no_object = false;  // "success" without a duplication
};

class FakeDuplication final : public ComFake<IDXGIOutputDuplication> {
public:
    FakeDuplication(Display& display, int number) : display_(display), number_(number) { ++display_.alive; }
    ~FakeDuplication() override {
        --display_.alive;
        display_.calls.push_back("release #" + std::to_string(number_));
    }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
        *parent = nullptr;
        return E_NOTIMPL;
    }
    void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* desc) override { *desc = {}; }
    HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT, DXGI_OUTDUPL_FRAME_INFO* info, IDXGIResource** resource) override {
        display_.calls.push_back("acquire #" + std::to_string(number_));
        *info = {};
        *resource = nullptr;
        return display_.acquire_answer;
    }
    HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT, RECT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT, DXGI_OUTDUPL_MOVE_RECT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFramePointerShape(UINT, void*, UINT*, DXGI_OUTDUPL_POINTER_SHAPE_INFO*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MapDesktopSurface(DXGI_MAPPED_RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnMapDesktopSurface() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseFrame() override { return S_OK; }

private:
    Display& display_;
    int number_;
};

class FakeOutput final : public OutputDuplicator {
public:
    explicit FakeOutput(Display& display) : display_(display) {}
    HRESULT duplicate(IDXGIOutputDuplication** out) override {
        *out = nullptr;
        if (display_.alive > 0) {
            display_.calls.push_back("refused while #" + std::to_string(display_.made) + " is alive");
            return E_INVALIDARG;
        }
        if (!display_.answers.empty()) {
            const HRESULT hr = display_.answers.front();
            display_.answers.erase(display_.answers.begin());
            display_.calls.push_back("refused " + hex(hr));
            return hr;
        }
        if (display_.no_object) {
            display_.calls.push_back("no object");
            return S_OK;
        }
        *out = new FakeDuplication(display_, ++display_.made);
        display_.calls.push_back("duplicate #" + std::to_string(display_.made));
        return S_OK;
    }
    static std::string hex(HRESULT hr) {
        char text[16];
        std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(hr));
        return text;
    }

private:
    Display& display_;
};

struct Source {
    Display display;
    std::atomic<bool> stop{false};
    std::vector<std::uint32_t> sleeps;
    std::size_t stop_after_sleeps = 0;  // 0: never
    DuplicationSource source{std::make_unique<FakeOutput>(display), ComPtr<ID3D11DeviceContext>{}, D3D11_BOX{0, 0, 0, 4, 4, 1},
                             4, 4, [this](std::uint32_t ms) {
                                 sleeps.push_back(ms);
                                 display.calls.push_back("sleep " + std::to_string(ms));
                                 if (sleeps.size() == stop_after_sleeps) stop = true;
                             }};
    std::vector<std::uint8_t> bgra = std::vector<std::uint8_t>(4 * 4 * 4, 0);

    Acquired acquire() { return source.acquire(16, bgra).kind; }
};

// The lost duplication is let go before a new one is asked for; the new one then serves.
TEST(DuplicationSource, TheLostDuplicationGoesBeforeTheNewOneIsAskedFor) {
    Source s;
    ASSERT_TRUE(s.source.start().ok());
    EXPECT_EQ(s.acquire(), Acquired::None);
    s.display.acquire_answer = DXGI_ERROR_ACCESS_LOST;
    EXPECT_EQ(s.acquire(), Acquired::Lost);
    s.display.acquire_answer = DXGI_ERROR_WAIT_TIMEOUT;
    const Status<std::string> again = s.source.reopen(s.stop);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(s.acquire(), Acquired::None);
    EXPECT_EQ(s.display.calls, (std::vector<std::string>{"duplicate #1", "acquire #1", "acquire #1", "release #1",
                                                         "duplicate #2", "acquire #2"}));
    EXPECT_TRUE(s.sleeps.empty());
}

// The answers of a desktop that is still switching are waited out, a little longer each time;
// other errors, and a desktop that doesn't come back within the waits, end it with the last answer.
TEST(DuplicationSource, SwitchingDesktopsAreWaitedOut) {
    struct Case {
        const char* name;
        std::vector<HRESULT> answers;
        bool works;
        std::vector<std::uint32_t> sleeps;
        HRESULT last;  // the answer in the error
    };
    const std::vector<HRESULT> forever(kReopenWaitsMs.size() + 1, E_ACCESSDENIED);
    const std::vector<std::uint32_t> all_waits(kReopenWaitsMs.begin(), kReopenWaitsMs.end());
    const std::vector<Case> cases{
        {"the secure desktop of a UAC prompt", {E_ACCESSDENIED, E_ACCESSDENIED}, true, {50, 100}, S_OK},
        {"the desktop is switching", {DXGI_ERROR_ACCESS_LOST}, true, {50}, S_OK},
        {"a mode change", {DXGI_ERROR_UNSUPPORTED, DXGI_ERROR_UNSUPPORTED, E_ACCESSDENIED}, true, {50, 100, 200}, S_OK},
        {"a device that is gone", {DXGI_ERROR_DEVICE_REMOVED}, false, {}, DXGI_ERROR_DEVICE_REMOVED},
        {"too many duplications", {DXGI_ERROR_NOT_CURRENTLY_AVAILABLE}, false, {}, DXGI_ERROR_NOT_CURRENTLY_AVAILABLE},
        {"a secure desktop that stays", forever, false, all_waits, E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source s;
        ASSERT_TRUE(s.source.start().ok());
        s.display.answers = c.answers;
        const Status<std::string> again = s.source.reopen(s.stop);
        EXPECT_EQ(again.ok(), c.works);
        if (!again.ok()) {
            EXPECT_NE(again.error().find("0x" + FakeOutput::hex(c.last)), std::string::npos) << again.error();
            EXPECT_EQ(s.acquire(), Acquired::Lost);  // nothing held
        } else {
            EXPECT_EQ(s.acquire(), Acquired::None);
        }
        EXPECT_EQ(s.sleeps, c.sleeps);
        EXPECT_EQ(s.display.calls.at(1), "release #1");
        EXPECT_EQ(std::count(s.display.calls.begin(), s.display.calls.end(), "refused while #1 is alive"), 0);
    }
}

// A stop asked while the desktop is away ends the waiting: nothing is held, and the source
// answers "lost" until the capture loop sees the stop.
TEST(DuplicationSource, AStopEndsTheWaiting) {
    Source s;
    ASSERT_TRUE(s.source.start().ok());
    s.display.answers.assign(kReopenWaitsMs.size() + 1, E_ACCESSDENIED);
    s.stop_after_sleeps = 2;
    EXPECT_TRUE(s.source.reopen(s.stop).ok());
    EXPECT_EQ(s.display.calls, (std::vector<std::string>{"duplicate #1", "release #1", "refused 80070005", "sleep 50",
                                                         "refused 80070005", "sleep 100"}));
    EXPECT_EQ(s.acquire(), Acquired::Lost);
}

// "Success" without a duplication counts as a failure with code 0, at the start and after a loss.
TEST(DuplicationSource, SuccessWithoutADuplicationIsAFailure) {
    Source s;
    s.display.no_object = true;
    const Status<std::int32_t> first = s.source.start();
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), 0);
    const Status<std::string> again = s.source.reopen(s.stop);
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("0x00000000"), std::string::npos) << again.error();
    EXPECT_EQ(s.acquire(), Acquired::Lost);
}

}  // namespace
}  // namespace tavrin::recording
