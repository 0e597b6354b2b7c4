// The picture source the program ships: desktop duplication. The copy with the test services links
// test_backends/recorder_source_win.cpp in its place.
#include "features/recording/recorder_source_win.hpp"

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_win.hpp"
#include "base/handles_com_win.hpp"
#include "base/os_error_win.hpp"
#include "features/recording/duplication_source_win.hpp"
#include "features/recording/mp4_writer.hpp"
#include "features/recording/recorder_rules.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin::recording {

namespace {

// A set-up step the system refused: its words and code go to capture.log, the user reads what it
// means for recording.
std::string screen_refused(std::string_view step, HRESULT hr) {
    log_line(kCaptureLog, screen_capture_log_line(step, hr_text(hr)));
    return std::string(screen_capture_refusal(static_cast<std::int32_t>(hr)));
}

Result<ComPtr<IDXGIFactory1>, std::string> dxgi_factory() {
    ComPtr<IDXGIFactory1> factory;
    if (const HRESULT hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.put_void()); FAILED(hr)) {
        return err(screen_refused("DXGI", hr));
    }
    return Result<ComPtr<IDXGIFactory1>, std::string>(std::move(factory));
}

// Each output of each adapter, in the system's order, while `visit` answers true.
template <class Visit>
void walk_outputs(IDXGIFactory1& factory, Visit visit) {
    for (UINT a = 0;; ++a) {
        ComPtr<IDXGIAdapter1> adapter;
        if (FAILED(factory.EnumAdapters1(a, adapter.put()))) return;
        for (UINT o = 0;; ++o) {
            ComPtr<IDXGIOutput> output;
            if (FAILED(adapter->EnumOutputs(o, output.put()))) break;
            if (!visit(adapter, output)) return;
        }
    }
}

}  // namespace

std::optional<std::string> screen_recording_refusal() {
    Result<ComPtr<IDXGIFactory1>, std::string> factory = dxgi_factory();
    if (!factory) return factory.error();
    // The first refusal stands for all when no output can be duplicated.
    std::optional<std::string> refused;
    bool any_output = false;
    bool duplicable = false;
    walk_outputs(*factory.value().get(), [&](const ComPtr<IDXGIAdapter1>& adapter, const ComPtr<IDXGIOutput>& output) {
        any_output = true;
        ComPtr<IDXGIOutput1> output1;
        if (const HRESULT hr = output->QueryInterface(__uuidof(IDXGIOutput1), output1.put_void()); FAILED(hr)) {
            if (!refused) refused = screen_refused("the output", hr);
            return true;
        }
        ComPtr<ID3D11Device> device;
        const HRESULT made = D3D11CreateDevice(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0,
                                               D3D11_SDK_VERSION, device.put(), nullptr, nullptr);
        if (FAILED(made) || !device) {
            if (!refused) refused = screen_refused("Direct3D", FAILED(made) ? made : E_UNEXPECTED);
            return true;
        }
        // Given back at once: the recording duplicates the output it records anew.
        ComPtr<IDXGIOutputDuplication> duplication;
        const HRESULT duplicated = output1->DuplicateOutput(device.get(), duplication.put());
        duplicable = SUCCEEDED(duplicated) && duplication;
        if (!duplicable && !refused) {
            refused = screen_refused("the desktop duplication", FAILED(duplicated) ? duplicated : E_UNEXPECTED);
        }
        return !duplicable;
    });
    if (duplicable) return std::nullopt;
    if (!any_output) return std::string(kNoScreenText);
    return refused;
}

Result<OpenedSource, std::string> open_frame_source(const PixelRect& area) {
    Result<ComPtr<IDXGIFactory1>, std::string> factory = dxgi_factory();
    if (!factory) return err(factory.error());
    struct Found {
        ComPtr<IDXGIAdapter1> adapter;
        ComPtr<IDXGIOutput1> output;
    };
    std::vector<Found> found;
    std::vector<OutputCandidate> candidates;
    walk_outputs(*factory.value().get(), [&](const ComPtr<IDXGIAdapter1>& adapter, const ComPtr<IDXGIOutput>& output) {
        DXGI_OUTPUT_DESC desc{};
        if (FAILED(output->GetDesc(&desc))) return true;
        Found f;
        const bool usable = SUCCEEDED(output->QueryInterface(__uuidof(IDXGIOutput1), f.output.put_void()));
        adapter->AddRef();
        *f.adapter.put() = adapter.get();
        found.push_back(std::move(f));
        candidates.push_back({from_rect(desc.DesktopCoordinates), usable});
        return true;
    });
    const std::optional<ChosenOutput> chosen = choose_output(area, candidates);
    if (!chosen) return err(std::string(kNoScreenText));
    const std::optional<CaptureRect> capture = capture_rect(chosen->clipped);
    if (!capture) return err(std::string(kTooSmallText));
    Found& pick = found[chosen->index];
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    const HRESULT made = D3D11CreateDevice(pick.adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                           D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                                           device.put(), nullptr, context.put());
    if (FAILED(made)) return err(screen_refused("Direct3D", made));
    // "Success" without what was asked for: as a failure of the step.
    if (!device || !context) return err(screen_refused("Direct3D", E_UNEXPECTED));
    // The output's place on the desktop as its description gave it while walking the outputs: asked
    // again, a failure would leave it zero and the copy would come from the wrong part of the output.
    const PixelRect& desktop = candidates[chosen->index].desktop;
    const LONG left = capture->left - desktop.left;
    const LONG top = capture->top - desktop.top;
    const D3D11_BOX box{static_cast<UINT>(left), static_cast<UINT>(top), 0,
                        static_cast<UINT>(left) + capture->width, static_cast<UINT>(top) + capture->height, 1};
    ComPtr<ID3D11Device> duplicating_device;  // a second reference, for the duplicator
    device->AddRef();
    *duplicating_device.put() = device.get();
    auto source = std::make_unique<DuplicationSource>(dxgi_duplicator(std::move(pick.output), std::move(duplicating_device)),
                                                      std::move(context), box, capture->width, capture->height);
    if (Status<std::int32_t> started = source->start(); !started) {
        return err(screen_refused("the desktop duplication", static_cast<HRESULT>(started.error())));
    }
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = capture->width;
    desc.Height = capture->height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Texture2D> staging;
    const HRESULT tex = device->CreateTexture2D(&desc, nullptr, staging.put());
    if (FAILED(tex)) return err(screen_refused("the capture texture", tex));
    if (!staging) return err(screen_refused("the capture texture", E_UNEXPECTED));
    source->use_staging(std::move(staging));
    return OpenedSource{*capture, std::move(source)};
}

}  // namespace tavrin::recording
