// The Media Foundation media engine interfaces the player uses. mingw-w64 ships no
// mfmediaengine.h, so they are declared here, in the system's vtable order (every slot up to
// the last one called, because the order is the binary interface). Windows only.
#pragma once

#include <windows.h>
#include <mfobjects.h>
#include <oleauto.h>
#include <unknwn.h>

// <winbase.h> makes GetCurrentTime a macro, which would rename the engine's method.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

namespace tavrin::gui::player::mf {

inline constexpr GUID kClsidMediaEngineClassFactory{
    0xb44392da, 0x499b, 0x446b, {0xa4, 0xcb, 0x00, 0x5f, 0xea, 0xd0, 0xe6, 0xd5}};
inline constexpr GUID kIidMediaEngineClassFactory{
    0x4d645ace, 0x26aa, 0x4688, {0x9b, 0xe1, 0xdf, 0x35, 0x16, 0x99, 0x0b, 0x93}};
inline constexpr GUID kIidMediaEngine{0x98a1b0bb, 0x03eb, 0x4935, {0xae, 0x7c, 0x93, 0xc1, 0xfa, 0x0e, 0x1c, 0x93}};
inline constexpr GUID kIidMediaEngineNotify{
    0xfee7c112, 0xe776, 0x42b5, {0x9b, 0xbf, 0x00, 0x48, 0x52, 0x4e, 0x2b, 0xd5}};
// Attributes given to CreateInstance.
inline constexpr GUID kEngineCallback{0xc60381b8, 0x83a4, 0x41f8, {0xa3, 0xd0, 0xde, 0x05, 0x07, 0x68, 0x49, 0xa9}};
inline constexpr GUID kEngineDxgiManager{0x065702da, 0x1094, 0x486d, {0x86, 0x17, 0xee, 0x7c, 0xc4, 0xee, 0x46, 0x48}};
inline constexpr GUID kEngineVideoOutputFormat{
    0x5066893c, 0x8cf9, 0x42bc, {0x8b, 0x8a, 0x47, 0x22, 0x12, 0xe5, 0x27, 0x26}};

inline constexpr DWORD kEventError = 5;               // MF_MEDIA_ENGINE_EVENT_ERROR
inline constexpr DWORD kPreloadAutomatic = 4;         // MF_MEDIA_ENGINE_PRELOAD_AUTOMATIC
inline constexpr USHORT kReadyHaveNothing = 0;        // MF_MEDIA_ENGINE_READY_HAVE_NOTHING
inline constexpr UINT32 kFormatB8G8R8A8Unorm = 87;    // DXGI_FORMAT_B8G8R8A8_UNORM

struct IMFMediaEngineNotify : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) = 0;
};

struct IMFMediaEngine : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetError(IUnknown** error) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetErrorCode(DWORD error) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSourceElements(IUnknown* elements) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(BSTR url) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSource(BSTR* url) = 0;
    virtual USHORT STDMETHODCALLTYPE GetNetworkState() = 0;
    virtual DWORD STDMETHODCALLTYPE GetPreload() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreload(DWORD preload) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffered(IUnknown** buffered) = 0;
    virtual HRESULT STDMETHODCALLTYPE Load() = 0;
    virtual HRESULT STDMETHODCALLTYPE CanPlayType(BSTR type, DWORD* answer) = 0;
    virtual USHORT STDMETHODCALLTYPE GetReadyState() = 0;
    virtual BOOL STDMETHODCALLTYPE IsSeeking() = 0;
    virtual double STDMETHODCALLTYPE GetCurrentTime() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentTime(double seconds) = 0;
    virtual double STDMETHODCALLTYPE GetStartTime() = 0;
    virtual double STDMETHODCALLTYPE GetDuration() = 0;
    virtual BOOL STDMETHODCALLTYPE IsPaused() = 0;
    virtual double STDMETHODCALLTYPE GetDefaultPlaybackRate() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultPlaybackRate(double rate) = 0;
    virtual double STDMETHODCALLTYPE GetPlaybackRate() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlaybackRate(double rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlayed(IUnknown** played) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSeekable(IUnknown** seekable) = 0;
    virtual BOOL STDMETHODCALLTYPE IsEnded() = 0;
    virtual BOOL STDMETHODCALLTYPE GetAutoPlay() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoPlay(BOOL autoplay) = 0;
    virtual BOOL STDMETHODCALLTYPE GetLoop() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLoop(BOOL loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE Play() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual BOOL STDMETHODCALLTYPE GetMuted() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuted(BOOL muted) = 0;
    virtual double STDMETHODCALLTYPE GetVolume() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(double volume) = 0;
    virtual BOOL STDMETHODCALLTYPE HasVideo() = 0;
    virtual BOOL STDMETHODCALLTYPE HasAudio() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNativeVideoSize(DWORD* cx, DWORD* cy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVideoAspectRatio(DWORD* cx, DWORD* cy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
    // `source` is an MFVideoNormalizedRect; the player passes none (the whole frame).
    virtual HRESULT STDMETHODCALLTYPE TransferVideoFrame(IUnknown* target, const void* source, const RECT* dest,
                                                         const MFARGB* border) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnVideoStreamTick(LONGLONG* pts) = 0;
};

struct IMFMediaEngineClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(DWORD flags, IMFAttributes* attributes,
                                                     IMFMediaEngine** engine) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTimeRange(IUnknown** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateError(IUnknown** error) = 0;
};

}  // namespace tavrin::gui::player::mf
