#include "features/recording/probe_win.hpp"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <fmt/format.h>

#include <cctype>
#include <fstream>
#include <span>
#include <tuple>
#include <vector>

#include "base/handles_com_win.hpp"
#include "base/os_error.hpp"
#include "base/picture.hpp"
#include "features/recording/mp4_entries.hpp"

namespace tavrin::recording {

namespace {

std::string step_error(const char* step, HRESULT hr) {
    return probe_step_error(step, hresult_text(static_cast<std::int32_t>(hr)));
}

// A failed call, or one that reported success without its object, as code 0.
HRESULT failure_of(HRESULT hr) { return FAILED(hr) ? hr : 0; }

std::pair<std::uint32_t, std::uint32_t> frame_size(IMFMediaType* type) {
    UINT64 packed = 0;
    if (FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &packed))) return {0, 0};
    return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
}

bool subtype_is(IMFMediaType* type, const GUID& wanted) {
    GUID subtype{};
    return SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) && IsEqualGUID(subtype, wanted);
}

// The first frame's picture file; only PNG is written (other extensions are skipped).
void write_frame_file(const std::filesystem::path& file, const Picture& picture) {
    auto ext = file.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png") return;
    auto png = encode_png(picture);
    if (!png) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png->data(), static_cast<std::streamsize>(png->size()));
}

}  // namespace

Result<ProbeReport, std::string> probe_video(const std::filesystem::path& video,
                                             const std::optional<std::filesystem::path>& frame_file, bool first_only) {
    ProbeReport report;
    ComPtr<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(attributes.put(), 1);
    if (FAILED(hr)) return err(step_error("attributes", hr));
    if (!attributes) return err(std::string("no attributes"));
    hr = attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, 1);
    if (FAILED(hr)) return err(step_error("attributes", hr));

    ComPtr<IMFSourceReader> reader;
    hr = MFCreateSourceReaderFromURL(video.wstring().c_str(), attributes.get(), reader.put());
    if (FAILED(hr) || !reader) return err(step_error("the file can't be opened", failure_of(hr)));

    const auto video_stream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
    const auto audio_stream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    ComPtr<IMFMediaType> native;
    hr = reader->GetNativeMediaType(video_stream, 0, native.put());
    if (FAILED(hr) || !native) return err(step_error("no video stream", failure_of(hr)));
    report.h264 = subtype_is(native.get(), MFVideoFormat_H264);
    std::tie(report.width, report.height) = frame_size(native.get());

    ComPtr<IMFMediaType> sound;
    if (SUCCEEDED(reader->GetNativeMediaType(audio_stream, 0, sound.put())) && sound) {
        report.audio = true;
        report.aac = subtype_is(sound.get(), MFAudioFormat_AAC);
        reader->SetStreamSelection(audio_stream, FALSE);
    }
    // Readers that hand out decoded types only (Wine's) can't name the codec: the file's own
    // sample descriptions can. Where the reader names it, they agree.
    if (!report.h264 || (report.audio && !report.aac)) {
        const SampleEntries entries = read_sample_entries(video);
        report.h264 = report.h264 || is_h264_entry(entries.video);
        report.aac = report.audio && (report.aac || is_aac_audio(entries));
    }

    ComPtr<IMFMediaType> wanted;
    hr = MFCreateMediaType(wanted.put());
    if (FAILED(hr) || !wanted) return err(step_error("media type", failure_of(hr)));
    if (FAILED(hr = wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video))) return err(step_error("media type", hr));
    if (FAILED(hr = wanted->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32))) return err(step_error("media type", hr));
    bool nv12 = false;
    hr = reader->SetCurrentMediaType(video_stream, nullptr, wanted.get());
    if (FAILED(hr)) {
        // Where RGB32 is refused (Wine), take NV12 and convert it with the writer's colour rule.
        if (FAILED(wanted->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12)) ||
            FAILED(reader->SetCurrentMediaType(video_stream, nullptr, wanted.get()))) {
            return err(step_error("the video can't be decoded", hr));
        }
        nv12 = true;
    }

    ComPtr<IMFMediaType> decoded;
    hr = reader->GetCurrentMediaType(video_stream, decoded.put());
    if (FAILED(hr) || !decoded) return err(step_error("decoded type", failure_of(hr)));
    auto [width, height] = frame_size(decoded.get());
    if (width == 0 && height == 0) std::tie(width, height) = std::pair{report.width, report.height};
    UINT32 stride_bits = 0;
    std::int32_t stride = SUCCEEDED(decoded->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride_bits))
                              ? static_cast<std::int32_t>(stride_bits)
                              : static_cast<std::int32_t>(width * (nv12 ? 1 : 4));

    const bool decoding = frame_file.has_value() || first_only;
    LONGLONG first_start = 0, last_end = 0;
    bool first_pending = true;
    for (;;) {
        DWORD flags = 0;
        LONGLONG timestamp = 0;
        ComPtr<IMFSample> sample;
        hr = reader->ReadSample(video_stream, 0, nullptr, &flags, &timestamp, sample.put());
        if (FAILED(hr)) return err(step_error("reading a frame", hr));
        if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) break;
        if (!sample) continue;
        LONGLONG duration = 0;
        if (FAILED(sample->GetSampleDuration(&duration))) duration = 0;
        if (first_pending) {
            first_start = timestamp;
            ComPtr<IMFMediaBuffer> buffer;
            BYTE* data = nullptr;
            DWORD length = 0;
            if (SUCCEEDED(sample->ConvertToContiguousBuffer(buffer.put())) && buffer &&
                SUCCEEDED(buffer->Lock(&data, nullptr, &length)) && data != nullptr) {
                report.buffer_len = length;
                report.stride = stride;
                std::span<const std::uint8_t> bytes(data, length);
                std::vector<std::uint8_t> converted;
                std::int32_t rgb_stride = stride;
                if (nv12) {
                    converted = nv12_to_rgb32(width, height, bytes);
                    bytes = converted;
                    rgb_stride = static_cast<std::int32_t>(width * 4);
                }
                report.centre = centre_colour(width, height, rgb_stride, bytes);
                if (decoding) {
                    report.picture = bitmap_to_rgba(width, height, rgb_stride, bytes);
                    if (frame_file) write_frame_file(*frame_file, *report.picture);
                }
                buffer->Unlock();
            }
        }
        ++report.frames;
        last_end = timestamp + duration;
        first_pending = false;
        if (first_only) break;
    }
    report.seconds = last_end > first_start ? static_cast<double>(last_end - first_start) / 10'000'000.0 : 0.0;
    return report;
}

Result<ProbeReport, std::string> probe_recording_file(const std::filesystem::path& video,
                                                      const std::optional<std::filesystem::path>& frame_file) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // never uninitialised: the caller's thread keeps COM
    const HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    if (FAILED(hr)) {
        return err(fmt::format("Media Foundation isn't available ({})", hresult_text(static_cast<std::int32_t>(hr))));
    }
    auto report = probe_video(video, frame_file, false);
    MFShutdown();
    return report;
}

}  // namespace tavrin::recording
