/*
 * Builds a Media Foundation sink writer for an MP4 file and wraps it as a media sink. Setup runs
 * in a fixed order: create the writer, add each stream by its encoded output type, give that
 * stream its raw input type, then begin writing. After that, each sample's bytes are copied into a
 * new Media Foundation buffer, stamped and handed over. The first failing call ends the function
 * with its HRESULT, and the COM pointers release whatever was made so far.
 */
#include "features/recording/mp4_writer_mf_win.hpp"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstring>

#include "base/handles_com_win.hpp"
#include "features/recording/nv12.hpp"

namespace tavrin::recording {

namespace {

WindowsError failure(HRESULT hr) { return WindowsError{static_cast<std::int32_t>(hr)}; }

// Returns from the enclosing function on failure, so it fits only functions whose result can carry
// a WindowsError. The call is evaluated once, and the do/while makes the macro a single statement
// that is safe in an unbraced if.
#define TAVRIN_MF_TRY(call)                                    \
    do {                                                       \
        const HRESULT hr_ = (call);                            \
        if (FAILED(hr_)) return err(failure(hr_));             \
    } while (0)

// Media Foundation keeps sizes and ratios as one 64-bit attribute with the width or numerator in
// the high half: 1920 × 1080 packs to 0x0000078000000438.
UINT64 pack(std::uint32_t high, std::uint32_t low) { return (UINT64{high} << 32) | low; }

Result<ComPtr<IMFMediaType>, WindowsError> new_media_type(const GUID& major, const GUID& subtype) {
    ComPtr<IMFMediaType> type;
    TAVRIN_MF_TRY(MFCreateMediaType(type.put()));
    // A call that succeeded without giving an object is reported as code 0, since there is no
    // failing HRESULT to pass on.
    if (!type) return err(WindowsError{0});
    TAVRIN_MF_TRY(type->SetGUID(MF_MT_MAJOR_TYPE, major));
    TAVRIN_MF_TRY(type->SetGUID(MF_MT_SUBTYPE, subtype));
    return type;
}

class MfSink : public MediaSink {
public:
    explicit MfSink(ComPtr<IMFSinkWriter> writer) : writer_(std::move(writer)) {}

    Status<WindowsError> write_sample(std::uint32_t stream, std::span<const std::uint8_t> bytes, std::int64_t time,
                                      std::int64_t duration) override {
        ComPtr<IMFMediaBuffer> buffer;
        TAVRIN_MF_TRY(MFCreateMemoryBuffer(static_cast<DWORD>(bytes.size()), buffer.put()));
        if (!buffer) return err(WindowsError{0});
        BYTE* data = nullptr;
        TAVRIN_MF_TRY(buffer->Lock(&data, nullptr, nullptr));
        // The bytes are copied, so the caller may reuse its memory once this returns. An empty
        // span may hold a null pointer, which memcpy must not get even for zero bytes.
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        TAVRIN_MF_TRY(buffer->Unlock());
        // A new buffer has a current length of 0 whatever its capacity; without this the sample
        // would count as empty.
        TAVRIN_MF_TRY(buffer->SetCurrentLength(static_cast<DWORD>(bytes.size())));
        ComPtr<IMFSample> sample;
        TAVRIN_MF_TRY(MFCreateSample(sample.put()));
        if (!sample) return err(WindowsError{0});
        TAVRIN_MF_TRY(sample->AddBuffer(buffer.get()));
        TAVRIN_MF_TRY(sample->SetSampleTime(time));
        TAVRIN_MF_TRY(sample->SetSampleDuration(duration));
        TAVRIN_MF_TRY(writer_->WriteSample(stream, sample.get()));
        return ok_unit;
    }

    Status<WindowsError> finalize() override {
        TAVRIN_MF_TRY(writer_->Finalize());
        return ok_unit;
    }

private:
    ComPtr<IMFSinkWriter> writer_;
};

// The frame attributes both video types share, in the order the types list them.
Status<WindowsError> set_frame(IMFMediaType* type, std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
    TAVRIN_MF_TRY(type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive));
    TAVRIN_MF_TRY(type->SetUINT64(MF_MT_FRAME_SIZE, pack(width, height)));
    // The rate is a fraction, so 30 fps is stored as 30/1.
    TAVRIN_MF_TRY(type->SetUINT64(MF_MT_FRAME_RATE, pack(fps, 1)));
    TAVRIN_MF_TRY(type->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, pack(1, 1)));
    return ok_unit;
}

}  // namespace

Result<Mp4Writer, WindowsError> create_mf_writer(const std::filesystem::path& path, std::uint32_t width,
                                                 std::uint32_t height, std::uint32_t fps, bool audio,
                                                 std::uint32_t rate, bool hardware) {
    ComPtr<IMFAttributes> attributes;
    TAVRIN_MF_TRY(MFCreateAttributes(attributes.put(), 3));
    if (!attributes) return err(WindowsError{0});
    TAVRIN_MF_TRY(attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, hardware ? 1 : 0));
    TAVRIN_MF_TRY(attributes->SetGUID(MF_TRANSCODE_CONTAINERTYPE, MFTranscodeContainerType_MPEG4));

    ComPtr<IMFSinkWriter> writer;
    TAVRIN_MF_TRY(MFCreateSinkWriterFromURL(path.wstring().c_str(), nullptr, attributes.get(), writer.put()));
    if (!writer) return err(WindowsError{0});

    // Chosen by output height with the same rule bgra_to_nv12 uses for its coefficients: 2
    // (BT.601) below 720 lines, 1 (BT.709) from there on. Both video types carry it, so the label
    // matches how the pixels were converted.
    const std::uint32_t matrix = yuv_matrix_attribute(height);
    auto video_out = new_media_type(MFMediaType_Video, MFVideoFormat_H264);
    if (!video_out) return err(video_out.error());
    IMFMediaType* vo = video_out->get();
    // 0.15 bits per pixel, held between 2 and 40 Mbit/s: 1920 × 1080 at 30 fps gives 9,331,200,
    // while 640 × 480 at 30 fps would give 1,382,400 and is raised to 2,000,000.
    TAVRIN_MF_TRY(vo->SetUINT32(MF_MT_AVG_BITRATE, video_bit_rate(width, height, fps)));
    if (auto s = set_frame(vo, width, height, fps); !s) return err(s.error());
    TAVRIN_MF_TRY(vo->SetUINT32(MF_MT_MPEG2_PROFILE, 100));  // eAVEncH264VProfile_High
    TAVRIN_MF_TRY(vo->SetUINT32(MF_MT_YUV_MATRIX, matrix));
    TAVRIN_MF_TRY(vo->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235));
    DWORD video_stream = 0;
    // The output type comes first because adding the stream yields the index that the input type
    // and later samples need.
    TAVRIN_MF_TRY(writer->AddStream(vo, &video_stream));

    auto video_in = new_media_type(MFMediaType_Video, MFVideoFormat_NV12);
    if (!video_in) return err(video_in.error());
    IMFMediaType* vi = video_in->get();
    if (auto s = set_frame(vi, width, height, fps); !s) return err(s.error());
    // NV12 rows follow each other without padding, as bgra_to_nv12 writes them, so the stride
    // equals the width.
    TAVRIN_MF_TRY(vi->SetUINT32(MF_MT_DEFAULT_STRIDE, width));
    TAVRIN_MF_TRY(vi->SetUINT32(MF_MT_YUV_MATRIX, matrix));
    TAVRIN_MF_TRY(vi->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235));
    TAVRIN_MF_TRY(writer->SetInputMediaType(video_stream, vi, nullptr));

    DWORD audio_stream = 0;
    if (audio) {
        auto sound_out = new_media_type(MFMediaType_Audio, MFAudioFormat_AAC);
        if (!sound_out) return err(sound_out.error());
        IMFMediaType* so = sound_out->get();
        TAVRIN_MF_TRY(so->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16));
        TAVRIN_MF_TRY(so->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate));
        TAVRIN_MF_TRY(so->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2));
        TAVRIN_MF_TRY(so->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 24000));  // 192 kbit/s
        TAVRIN_MF_TRY(writer->AddStream(so, &audio_stream));

        auto sound_in = new_media_type(MFMediaType_Audio, MFAudioFormat_PCM);
        if (!sound_in) return err(sound_in.error());
        IMFMediaType* si = sound_in->get();
        TAVRIN_MF_TRY(si->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16));
        TAVRIN_MF_TRY(si->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate));
        TAVRIN_MF_TRY(si->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2));
        // One frame is two channels of two bytes, 4 bytes in all, which makes 192,000 bytes per
        // second at 48 kHz.
        TAVRIN_MF_TRY(si->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 4));
        TAVRIN_MF_TRY(si->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, rate * 4));
        TAVRIN_MF_TRY(writer->SetInputMediaType(audio_stream, si, nullptr));
    }

    // Streams can't be added after this, and samples can't be written before it, so it follows the
    // optional sound setup.
    TAVRIN_MF_TRY(writer->BeginWriting());

    Mp4Writer out;
    out.writer = std::make_unique<MfSink>(std::move(writer));
    out.audio = audio;
    // Stays 0 without sound, which is also the first stream's index, so the audio flag has to be
    // checked before using it.
    out.audio_stream = audio_stream;
    out.sample_rate = rate;
    out.video_stream = video_stream;
    out.hardware = hardware;
    return out;
}

#undef TAVRIN_MF_TRY

}  // namespace tavrin::recording
