// Desktop duplication as the recorder's picture source, in the program we ship. The one call it
// makes on its output (DuplicateOutput) goes through OutputDuplicator, so tests can stand in a
// fake duplication for DXGI, which Wine doesn't have. Recording thread only.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/handles_com_win.hpp"
#include "features/recording/recorder_source_win.hpp"

namespace tavrin::recording {

class OutputDuplicator {
public:
    virtual ~OutputDuplicator() = default;
    // IDXGIOutput1::DuplicateOutput of the recorded output with the recording's device.
    virtual HRESULT duplicate(IDXGIOutputDuplication** out) = 0;
};

// The real one.
std::unique_ptr<OutputDuplicator> dxgi_duplicator(ComPtr<IDXGIOutput1> output, ComPtr<ID3D11Device> device);

class DuplicationSource final : public FrameSource {
public:
    // `box` is the capture inside the output, width × height pixels.
    DuplicationSource(std::unique_ptr<OutputDuplicator> duplicator, ComPtr<ID3D11DeviceContext> context,
                      const D3D11_BOX& box, std::uint32_t width, std::uint32_t height,
                      std::function<void(std::uint32_t ms)> sleep_ms = [](std::uint32_t ms) { Sleep(ms); });

    // The first duplication; the error is its HRESULT (0: "success" without a duplication).
    Status<std::int32_t> start();
    // The CPU-readable texture of width × height that new pictures are copied through.
    void use_staging(ComPtr<ID3D11Texture2D> staging) { staging_ = std::move(staging); }
    AcquireResult acquire(std::uint32_t timeout_ms, std::span<std::uint8_t> bgra) override;
    // Lets go of the lost duplication before asking for a new one (DXGI allows one per output),
    // then waits out the errors of a desktop that is still switching.
    Status<std::string> reopen(const std::atomic<bool>& stop) override;

private:
    std::unique_ptr<OutputDuplicator> duplicator_;
    ComPtr<ID3D11DeviceContext> context_;
    ComPtr<ID3D11Texture2D> staging_;
    ComPtr<IDXGIOutputDuplication> duplication_;
    D3D11_BOX box_{};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::function<void(std::uint32_t ms)> sleep_ms_;
};

}  // namespace tavrin::recording
