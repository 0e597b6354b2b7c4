/*
 * Copies changed desktop pictures from a DXGI duplication into the caller's buffer and replaces
 * the duplication when it is lost. start() fills the shared duplication_, acquire() reads through
 * it, and reopen() empties it and refills it through the retry loop. Pixels cross from GPU to CPU
 * through the staging texture, so use_staging() has to come before the first acquire() that is to
 * deliver a picture.
 */
#include "features/recording/duplication_source_win.hpp"

#include <cstring>

#include "base/os_error_win.hpp"
#include "features/recording/duplication_retry.hpp"

namespace tavrin::recording {

namespace {


class DxgiDuplicator final : public OutputDuplicator {
public:
    DxgiDuplicator(ComPtr<IDXGIOutput1> output, ComPtr<ID3D11Device> device)
        : output_(std::move(output)), device_(std::move(device)) {}
    HRESULT duplicate(IDXGIOutputDuplication** out) override { return output_->DuplicateOutput(device_.get(), out); }

private:
    ComPtr<IDXGIOutput1> output_;
    ComPtr<ID3D11Device> device_;
};

}  // namespace

std::unique_ptr<OutputDuplicator> dxgi_duplicator(ComPtr<IDXGIOutput1> output, ComPtr<ID3D11Device> device) {
    return std::make_unique<DxgiDuplicator>(std::move(output), std::move(device));
}

DuplicationSource::DuplicationSource(std::unique_ptr<OutputDuplicator> duplicator, ComPtr<ID3D11DeviceContext> context,
                                     const D3D11_BOX& box, std::uint32_t width, std::uint32_t height,
                                     std::function<void(std::uint32_t ms)> sleep_ms)
    : duplicator_(std::move(duplicator)),
      context_(std::move(context)),
      box_(box),
      width_(width),
      height_(height),
      sleep_ms_(std::move(sleep_ms)) {}

Status<std::int32_t> DuplicationSource::start() {
    const HRESULT hr = duplicator_->duplicate(duplication_.put());
    if (FAILED(hr) || !duplication_) return err(static_cast<std::int32_t>(FAILED(hr) ? hr : 0));
    return ok_unit;
}

AcquireResult DuplicationSource::acquire(std::uint32_t timeout_ms, std::span<std::uint8_t> bgra) {
    // Nothing held after a reopen cut short by a stop: as lost, until the loop sees the stop.
    if (!duplication_) return {Acquired::Lost, hr_text(kDxgiAccessLost)};
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    const HRESULT hr = duplication_->AcquireNextFrame(timeout_ms, &info, resource.put());
    if (hr == DXGI_ERROR_WAIT_TIMEOUT) return {Acquired::None, {}};
    if (hr == DXGI_ERROR_ACCESS_LOST) return {Acquired::Lost, hr_text(hr)};
    if (FAILED(hr)) return {Acquired::Error, hr_text(hr)};
    // DXGI also hands out a frame when only the mouse pointer changed. Both fields are zero then,
    // and the frame is given back without a copy and answered as None.
    const bool fresh = info.LastPresentTime.QuadPart != 0 || info.AccumulatedFrames != 0;
    bool copied = false;
    if (fresh && resource && staging_) {
        ComPtr<ID3D11Texture2D> texture;
        if (SUCCEEDED(resource->QueryInterface(__uuidof(ID3D11Texture2D), texture.put_void()))) {
            // box_ cuts the capture out of the output and places it at the staging texture's
            // origin. The copy is only queued here; the Map below waits until the GPU has done it.
            context_->CopySubresourceRegion(staging_.get(), 0, 0, 0, 0, texture.get(), 0, &box_);
            copied = true;
        }
    }
    // Reached with or without a copy, because DXGI refuses the next AcquireNextFrame while a frame
    // is still held. Our reference to its picture goes first.
    resource.reset();
    duplication_->ReleaseFrame();
    if (!fresh) return {Acquired::None, {}};
    if (copied) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(context_->Map(staging_.get(), 0, D3D11_MAP_READ, 0, &mapped))) {
            const auto* rows = static_cast<const std::uint8_t*>(mapped.pData);
            for (std::uint32_t y = 0; y < height_; ++y) {
                // The driver may pad texture rows, so they are copied one by one into a tightly
                // packed buffer, which must hold width_ × height_ × 4 bytes. At width 100 and a
                // RowPitch of 512, row 2 is read from byte 1024 and written at byte 800.
                std::memcpy(bgra.data() + std::size_t{y} * width_ * 4, rows + std::size_t{y} * mapped.RowPitch,
                            std::size_t{width_} * 4);
            }
            context_->Unmap(staging_.get(), 0);
        }
    }
    return {Acquired::New, {}};
}

Status<std::string> DuplicationSource::reopen(const std::atomic<bool>& stop) {
    ReopenSteps steps;
    steps.release = [this] { duplication_.reset(); };
    steps.duplicate = [this]() -> Status<std::int32_t> {
        // Filled as a local first, so duplication_ changes only on success. After a failed attempt
        // it stays empty, and acquire() answers Lost.
        ComPtr<IDXGIOutputDuplication> again;
        const HRESULT hr = duplicator_->duplicate(again.put());
        if (FAILED(hr)) return err(static_cast<std::int32_t>(hr));
        if (!again) return err(std::int32_t{0});
        duplication_ = std::move(again);
        return ok_unit;
    };
    steps.sleep_ms = sleep_ms_;
    steps.stop_asked = [&stop] { return stop.load(); };
    Status<std::int32_t> again = reopen_duplication(steps);
    if (!again) return err(hr_text(static_cast<HRESULT>(again.error())));
    return ok_unit;
}

}  // namespace tavrin::recording
