#include "gui/player/player_win.hpp"

#include <d3d10.h>

#include <cstdio>
#include <mutex>

#include "base/os_error_win.hpp"
#include "base/owned.hpp"
#include "base/text.hpp"
#include "gui/player/frame_size.hpp"

namespace tavrin::gui::player {

namespace {


// The engine's callback: keeps the last error for the GUI thread. Runs on the engine's threads.
class PlayerNotify final : public mf::IMFMediaEngineNotify {
public:
    explicit PlayerNotify(std::shared_ptr<PlayerShared> shared) : shared_(std::move(shared)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, mf::kIidMediaEngineNotify)) {
            *out = static_cast<mf::IMFMediaEngineNotify*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) override {
        if (event == mf::kEventError) {
            {
                std::lock_guard guard(shared_->lock);
                shared_->error = media_error_text(static_cast<std::uint32_t>(param1), param2);
            }
            // The text is in place before the flag: the GUI swaps the flag, then reads the text.
            shared_->failed.store(true);
        }
        return S_OK;
    }

private:
    std::atomic<ULONG> count_{1};
    std::shared_ptr<PlayerShared> shared_;
};

struct BstrTraits {
    using Handle = BSTR;
    static Handle null() { return nullptr; }
    static void close(Handle s) { SysFreeString(s); }
};
using Bstr = Owned<BstrTraits>;

Result<std::pair<ComPtr<ID3D11Device>, ComPtr<ID3D11DeviceContext>>, std::string> make_device() {
    struct Attempt {
        D3D_DRIVER_TYPE type;
        UINT flags;
    };
    const Attempt attempts[] = {
        {D3D_DRIVER_TYPE_HARDWARE, D3D11_CREATE_DEVICE_VIDEO_SUPPORT | D3D11_CREATE_DEVICE_BGRA_SUPPORT},
        {D3D_DRIVER_TYPE_WARP, D3D11_CREATE_DEVICE_VIDEO_SUPPORT | D3D11_CREATE_DEVICE_BGRA_SUPPORT},
        {D3D_DRIVER_TYPE_WARP, D3D11_CREATE_DEVICE_BGRA_SUPPORT},
    };
    HRESULT last = E_FAIL;
    for (const Attempt& a : attempts) {
        ComPtr<ID3D11Device> device;
        ComPtr<ID3D11DeviceContext> context;
        const HRESULT hr = D3D11CreateDevice(nullptr, a.type, nullptr, a.flags, nullptr, 0, D3D11_SDK_VERSION,
                                             device.put(), nullptr, context.put());
        if (SUCCEEDED(hr) && device && context) return std::pair(std::move(device), std::move(context));
        last = SUCCEEDED(hr) ? 0 : hr;
    }
    return err("Direct3D isn't available (" + hr_text(last) + ")");
}

}  // namespace

Player::~Player() {
    if (!engine) return;
    engine->Shutdown();
    // The engine goes before the device it renders with; the rest in member order.
    engine.reset();
    device_manager.reset();
}

void media_foundation_startup_once() {
    static std::once_flag once;
    std::call_once(once, [] { MFStartup(MF_VERSION, MFSTARTUP_FULL); });
}

std::string media_error_text(std::uint32_t code, std::uint32_t hresult) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(hresult));
    return "Media Foundation error " + std::to_string(code) + ", " + hex;
}

std::string media_engine_unavailable_error(HRESULT hr) { return "the Media Engine isn't available (" + hr_text(hr) + ")"; }
std::string media_engine_start_error(HRESULT hr) { return "the Media Engine didn't start (" + hr_text(hr) + ")"; }
std::string media_source_error(HRESULT hr) { return "the file can't be opened (" + hr_text(hr) + ")"; }

Result<Player, std::string> create_player(const std::filesystem::path& path) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the GUI thread stays in its apartment
    media_foundation_startup_once();
    Player p;
    auto device = make_device();
    if (!device) return err(std::move(device).error());
    p.device = std::move(device->first);
    p.context = std::move(device->second);
    {
        ComPtr<ID3D10Multithread> mt;
        if (SUCCEEDED(p.context->QueryInterface(__uuidof(ID3D10Multithread), mt.put_void())) && mt)
            mt->SetMultithreadProtected(TRUE);
    }
    UINT token = 0;
    HRESULT hr = MFCreateDXGIDeviceManager(&token, p.device_manager.put());
    if (FAILED(hr)) return err("no device manager (" + hr_text(hr) + ")");
    if (!p.device_manager) return err(std::string("no device manager"));
    hr = p.device_manager->ResetDevice(p.device.get(), token);
    if (FAILED(hr)) return err("the device manager refused the device (" + hr_text(hr) + ")");

    p.shared = std::make_shared<PlayerShared>();
    // The notify object's first reference, given up when the player is made or abandoned.
    ComPtr<PlayerNotify> notify(new PlayerNotify(p.shared));
    ComPtr<IMFAttributes> attributes;
    hr = MFCreateAttributes(attributes.put(), 3);
    if (FAILED(hr)) return err(hr_text(hr));
    if (!attributes) return err(std::string("no attributes"));
    if (FAILED(hr = attributes->SetUnknown(mf::kEngineCallback, notify.get()))) return err(hr_text(hr));
    if (FAILED(hr = attributes->SetUnknown(mf::kEngineDxgiManager, p.device_manager.get()))) return err(hr_text(hr));
    if (FAILED(hr = attributes->SetUINT32(mf::kEngineVideoOutputFormat, mf::kFormatB8G8R8A8Unorm)))
        return err(hr_text(hr));

    ComPtr<mf::IMFMediaEngineClassFactory> factory;
    hr = CoCreateInstance(mf::kClsidMediaEngineClassFactory, nullptr, CLSCTX_ALL, mf::kIidMediaEngineClassFactory,
                          factory.put_void());
    if (FAILED(hr) || !factory) return err(media_engine_unavailable_error(SUCCEEDED(hr) ? 0 : hr));
    hr = factory->CreateInstance(0, attributes.get(), p.engine.put());
    if (FAILED(hr) || !p.engine) return err(media_engine_start_error(SUCCEEDED(hr) ? 0 : hr));

    Bstr url(SysAllocString(path.wstring().c_str()));
    hr = p.engine->SetSource(url.get());
    if (FAILED(hr)) return err(media_source_error(hr));
    p.engine->SetPreload(mf::kPreloadAutomatic);
    p.engine->Load();
    return p;  // paused: the video waits for the user
}

namespace {

bool make_frame_textures(Player& p, std::uint32_t cx, std::uint32_t cy) {
    const FrameSize size = video_frame_size(cx, cy);
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = size.width;
    desc.Height = size.height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    ComPtr<ID3D11Texture2D> target;
    if (FAILED(p.device->CreateTexture2D(&desc, nullptr, target.put())) || !target) return false;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Texture2D> staging;
    if (FAILED(p.device->CreateTexture2D(&desc, nullptr, staging.put())) || !staging) return false;
    p.frame_target = std::move(target);
    p.frame_staging = std::move(staging);
    p.frame_width = size.width;
    p.frame_height = size.height;
    return true;
}

}  // namespace

std::optional<VideoFrame> update_video_frame(Player& p) {
    if (!p.engine || p.engine->GetReadyState() == mf::kReadyHaveNothing) return std::nullopt;
    if (!p.frame_target) {
        DWORD cx = 0, cy = 0;
        if (FAILED(p.engine->GetNativeVideoSize(&cx, &cy)) || cx == 0 || cy == 0) return std::nullopt;
        if (!make_frame_textures(p, cx, cy)) return std::nullopt;
    }
    LONGLONG pts = 0;
    if (p.engine->OnVideoStreamTick(&pts) != S_OK) return std::nullopt;
    if (pts == p.last_frame_time && p.has_frame) return std::nullopt;
    const RECT dest{0, 0, static_cast<LONG>(p.frame_width), static_cast<LONG>(p.frame_height)};
    const MFARGB border{0, 0, 0, 255};  // blue, green, red, alpha: opaque black
    if (FAILED(p.engine->TransferVideoFrame(p.frame_target.get(), nullptr, &dest, &border))) return std::nullopt;
    p.context->CopyResource(p.frame_staging.get(), p.frame_target.get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(p.context->Map(p.frame_staging.get(), 0, D3D11_MAP_READ, 0, &mapped))) return std::nullopt;
    VideoFrame frame;
    frame.width = p.frame_width;
    frame.height = p.frame_height;
    frame.rgba.resize(static_cast<std::size_t>(frame.width) * frame.height * 4);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(mapped.pData) + static_cast<std::size_t>(y) * mapped.RowPitch;
        std::uint8_t* dst = frame.rgba.data() + static_cast<std::size_t>(y) * frame.width * 4;
        for (std::uint32_t x = 0; x < frame.width; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
    p.context->Unmap(p.frame_staging.get(), 0);
    p.last_frame_time = pts;
    p.has_frame = true;
    return frame;
}

std::optional<std::string> take_player_error(Player& p) {
    if (!p.shared || !p.shared->failed.exchange(false)) return std::nullopt;
    std::lock_guard guard(p.shared->lock);
    return p.shared->error;
}

void player_pause(mf::IMFMediaEngine* engine) {
    if (engine) engine->Pause();
}

void player_toggle(mf::IMFMediaEngine* engine) {
    if (!engine) return;
    if (engine->IsPaused() || engine->IsEnded()) {
        if (engine->IsEnded()) engine->SetCurrentTime(0.0);
        engine->Play();
    } else {
        engine->Pause();
    }
}

bool player_playing(mf::IMFMediaEngine* engine) { return engine && !engine->IsPaused() && !engine->IsEnded(); }

}  // namespace tavrin::gui::player
