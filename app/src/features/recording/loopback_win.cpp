/*
 * Reads sound from a shared-mode WASAPI stream and hands it to the recording's writer.
 * open_audio_capture sets the client up step by step and leaves it running; each feed_sound then
 * drains the ready packets through read_audio_packets and passes them to pump_sound. AudioCapture
 * holds both interfaces, and its destructor goes through drop_audio_capture, so an opening that
 * fails halfway is undone the same way.
 */
#include "features/recording/loopback_win.hpp"

#include <mmdeviceapi.h>
#include <mmreg.h>

#include <fmt/format.h>

#include "base/os_error.hpp"

namespace tavrin::recording {

namespace {

// KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, spelled out so no media-kernel import library is needed.
constexpr GUID kSubtypeFloat{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string windows_error(HRESULT hr) { return hresult_text(static_cast<std::int32_t>(hr)); }

MixFormat read_mix_format(const WAVEFORMATEX& f) {
    MixFormat m;
    m.channels = f.nChannels;
    m.bits = f.wBitsPerSample;
    m.rate = f.nSamplesPerSec;
    // An extensible format names its sample type in SubFormat, which is there only when at least
    // 22 bytes follow the base structure. A shorter one is judged by its tag alone and so comes
    // out as not float.
    if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.cbSize >= 22) {
        const auto& ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f);
        m.is_float = IsEqualGUID(ext.SubFormat, kSubtypeFloat) != 0;
    } else {
        m.is_float = f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    }
    return m;
}

}  // namespace

AudioCapture::~AudioCapture() { drop_audio_capture(*this); }

void drop_audio_capture(AudioCapture& capture) {
    if (capture.client) capture.client->Stop();  // a failure changes nothing for us
    capture.capture.reset();
    capture.client.reset();
}

Result<AudioCapture, std::string> open_audio_capture() {
    ComPtr<IMMDeviceEnumerator> devices;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  devices.put_void());
    // A call that succeeds without giving an object is reported with code 0; the checks below do
    // the same.
    if (FAILED(hr) || !devices) return err(fmt::format("no sound devices ({})", windows_error(FAILED(hr) ? hr : 0)));
    ComPtr<IMMDevice> device;
    // The endpoint's direction has to match the stream flag given to Initialize below, since
    // WASAPI takes the loopback flag only on a render device. Both therefore ask
    // sound_through_loopback().
    hr = devices->GetDefaultAudioEndpoint(sound_through_loopback() ? eRender : eCapture, eConsole, device.put());
    if (FAILED(hr) || !device) return err(fmt::format("no sound output ({})", windows_error(FAILED(hr) ? hr : 0)));
    AudioCapture out;
    hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, out.client.put_void());
    if (FAILED(hr) || !out.client) {
        return err(fmt::format("the sound output can't be opened ({})", windows_error(FAILED(hr) ? hr : 0)));
    }
    // The mix format is the system's allocation: freed right after Initialize, whatever it returned.
    CoTaskMem<WAVEFORMATEX> mix;
    hr = out.client->GetMixFormat(mix.put());
    if (FAILED(hr) || !mix) {
        return err(fmt::format("the sound format is unknown ({})", windows_error(FAILED(hr) ? hr : 0)));
    }
    out.format = read_mix_format(*mix.get());
    // The duration is in 100 ns units, so 10,000,000 asks for a buffer of one second, which lets a
    // pass of the capture loop come late without losing sound. The period after it must be 0 in
    // shared mode.
    hr = out.client->Initialize(AUDCLNT_SHAREMODE_SHARED, sound_through_loopback() ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0,
                                 10'000'000, 0, mix.get(), nullptr);
    mix.reset();
    if (FAILED(hr)) return err(sound_output_error(windows_error(hr)));
    if (auto unsupported = unsupported_format_text(out.format)) return err(*unsupported);
    hr = out.client->GetService(__uuidof(IAudioCaptureClient), out.capture.put_void());
    if (FAILED(hr) || !out.capture) return err(sound_capture_error(windows_error(FAILED(hr) ? hr : 0)));
    hr = out.client->Start();
    if (FAILED(hr)) return err(sound_start_error(windows_error(hr)));
    out.out_rate = output_rate_for(out.format.rate);
    return out;
}

std::vector<std::int16_t> read_audio_packets(AudioCapture& capture) {
    std::vector<std::int16_t> out;
    if (!capture.capture) return out;
    for (;;) {
        UINT32 next = 0;
        // A failed call ends the loop just as an empty queue does, and the samples gathered so far
        // are still returned.
        if (FAILED(capture.capture->GetNextPacketSize(&next)) || next == 0) break;
        BYTE* data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        if (FAILED(capture.capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) break;
        // The packet's memory is valid only until ReleaseBuffer, so its samples are taken out
        // first. When WASAPI marks a packet silent its bytes are to be ignored, which is why the
        // flag goes along.
        append_packet_frames(capture.format, data, frames, (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0, out);
        capture.capture->ReleaseBuffer(frames);
    }
    return out;
}

Status<WindowsError> feed_sound(AudioCapture& capture, Mp4Writer& writer, SoundPump& pump, double elapsed_s) {
    const auto fresh = read_audio_packets(capture);
    // The pump runs even when no packet was ready, so it gets elapsed_s on every pass.
    return pump_sound(pump, fresh, writer, elapsed_s);
}

}  // namespace tavrin::recording
