/*
 * Encodes NV12 pictures to H.264 and 16-bit stereo PCM to AAC, and passes both to one Mp4Muxer.
 * The factory opens the video encoder, then the sound encoder if wanted, then the file, which
 * needs the picture size stored by the first step. After that write_sample sends data by stream
 * number: a picture is encoded within its call, while sound collects in a queue until a whole AAC
 * frame is there. finalize drains that queue before the muxer writes its tables, then drops the
 * muxer, so later calls fail.
 */
#include "features/recording/test_backends/test_encoders_win.hpp"

#include <cstring>
#include <vector>

#include <wels/codec_api.h>
#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>

#include "features/recording/test_backends/mp4_mux.hpp"
#include "features/recording/nv12.hpp"

namespace tavrin::recording {

namespace {

constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);        // E_FAIL
constexpr std::int32_t kInvalidArg = static_cast<std::int32_t>(0x80070057);  // E_INVALIDARG
// Samples per channel in one AAC frame, about 21.3 ms at 48000 Hz. The muxer is given the same
// number, since it times sound by frame length.
constexpr std::uint32_t kAacFrame = 1024;
constexpr std::uint32_t kSoundBitRate = 192000;

// Owns both encoders through raw handles, which the destructor frees. The AAC encoder is handed
// the address of memory_, so the object must stay where it was built; the factory keeps it on the
// heap.
class TestEncoderSink : public MediaSink {
public:
    ~TestEncoderSink() override {
        // Either handle can still be null here, after a failed open or in a recording without
        // sound. The AAC encoder goes while memory_ still exists, because members are destroyed
        // only after this body.
        if (h264_ != nullptr) {
            h264_->Uninitialize();
            WelsDestroySVCEncoder(h264_);
        }
        if (aac_ != nullptr) aac_api_.Uninit(aac_);
    }

    Status<WindowsError> open_video(std::uint32_t width, std::uint32_t height, std::uint32_t fps,
                                    std::uint32_t bit_rate) {
        // Kept for open_file and for the size check and plane offsets in encode_video.
        width_ = width;
        height_ = height;
        if (WelsCreateSVCEncoder(&h264_) != 0 || h264_ == nullptr) return err(WindowsError{kFail});
        SEncParamExt p;
        // Fills the whole structure first, so fields not set below keep the library's defaults.
        h264_->GetDefaultParams(&p);
        p.iUsageType = SCREEN_CONTENT_REAL_TIME;
        p.iPicWidth = static_cast<int>(width);
        p.iPicHeight = static_cast<int>(height);
        p.iTargetBitrate = static_cast<int>(bit_rate);
        p.iMaxBitrate = static_cast<int>(bit_rate);
        p.iRCMode = RC_BITRATE_MODE;
        p.fMaxFrameRate = static_cast<float>(fps);
        p.bEnableFrameSkip = false;  // a recorder's frames must all be there
        // Counted in frames: a key frame at least every two seconds, for example every 60 frames
        // at 30 fps.
        p.uiIntraPeriod = fps * 2;
        p.iMultipleThreadIdc = 1;
        // One SPS and PPS for the whole file: by default each IDR frame gets new ids, which a file
        // whose description holds only the first ones can't decode after the first second.
        p.eSpsPpsIdStrategy = CONSTANT_ID;
        p.iSpatialLayerNum = 1;
        // The single layer carries the whole picture, so its size, frame rate and bit rate repeat
        // the overall ones.
        SSpatialLayerConfig& layer = p.sSpatialLayers[0];
        layer.iVideoWidth = p.iPicWidth;
        layer.iVideoHeight = p.iPicHeight;
        layer.fFrameRate = p.fMaxFrameRate;
        layer.iSpatialBitrate = p.iTargetBitrate;
        layer.iMaxSpatialBitrate = p.iTargetBitrate;
        // Say what the converter produced: limited range, BT.601 or BT.709 by the height.
        const bool bt709 = colour_matrix_for_height(height) == ColourMatrix::Bt709;
        layer.bVideoSignalTypePresent = true;
        layer.uiVideoFormat = VF_UNDEF;
        layer.bFullRange = false;
        layer.bColorDescriptionPresent = true;
        layer.uiColorPrimaries = bt709 ? CP_BT709 : CP_SMPTE170M;
        layer.uiTransferCharacteristics = bt709 ? TRC_BT709 : TRC_SMPTE170M;
        layer.uiColorMatrix = bt709 ? CM_BT709 : CM_SMPTE170M;
        if (h264_->InitializeExt(&p) != 0) return err(WindowsError{kInvalidArg});
        int format = videoFormatI420;
        h264_->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
        // I420 takes as many bytes as NV12, only arranged differently. Allocated once and reused
        // for each picture.
        i420_.resize(nv12_size(width, height));
        return ok_unit;
    }

    Status<WindowsError> open_sound(std::uint32_t rate) {
        voGetAACEncAPI(&aac_api_);
        // The encoder allocates and frees through these operators until Uninit, so they live in a
        // member and not on this stack frame.
        memory_.Alloc = cmnMemAlloc;
        memory_.Copy = cmnMemCopy;
        memory_.Free = cmnMemFree;
        memory_.Set = cmnMemSet;
        memory_.Check = cmnMemCheck;
        VO_CODEC_INIT_USERDATA user{};
        user.memflag = VO_IMF_USERMEMOPERATOR;
        user.memData = &memory_;
        if (aac_api_.Init(&aac_, VO_AUDIO_CodingAAC, &user) != VO_ERR_NONE) return err(WindowsError{kFail});
        AACENC_PARAM params{};
        params.sampleRate = static_cast<int>(rate);
        params.bitRate = static_cast<int>(kSoundBitRate);
        // Must agree with the two channels given to aac_lc_config and with the frame size in
        // encode_sound.
        params.nChannels = 2;
        params.adtsUsed = 0;  // raw frames: the muxer keeps the configuration in "esds"
        if (aac_api_.SetParam(aac_, VO_PID_AAC_ENCPARAM, &params) != VO_ERR_NONE) {
            return err(WindowsError{kInvalidArg});
        }
        return ok_unit;
    }

    Status<WindowsError> open_file(const std::filesystem::path& path, bool audio, std::uint32_t rate) {
        std::optional<MuxAudioFormat> sound;
        // Built from the same constants as the encoder's parameters, so the track description
        // matches the frames.
        if (audio) sound = MuxAudioFormat{rate, 2, kAacFrame, kSoundBitRate, aac_lc_config(rate, 2)};
        auto mux = Mp4Muxer::create(path, width_, height_, std::move(sound));
        if (!mux) return err(mux.error());
        mux_.emplace(std::move(mux).value());
        return ok_unit;
    }

    Status<WindowsError> write_sample(std::uint32_t stream, std::span<const std::uint8_t> bytes, std::int64_t time,
                                      std::int64_t duration) override {
        // Empty before open_file and again after finalize.
        if (!mux_) return err(WindowsError{kFail});
        if (stream == 0) return encode_video(bytes, time, duration);
        // The time stamp isn't passed on: sound frames have a fixed length and follow one another,
        // so their position comes from the number of samples written.
        if (stream == 1 && aac_ != nullptr) return encode_sound(bytes, false);
        return err(WindowsError{kInvalidArg});
    }

    Status<WindowsError> finalize() override {
        if (!mux_) return err(WindowsError{kFail});
        // Whatever is left is shorter than a frame and would otherwise be missing from the end of
        // the sound.
        if (aac_ != nullptr && !pcm_.empty()) {
            if (auto s = encode_sound({}, true); !s) return s;
        }
        auto done = mux_->finish();
        mux_.reset();
        return done;
    }

private:
    Status<WindowsError> encode_video(std::span<const std::uint8_t> nv12, std::int64_t time, std::int64_t duration) {
        const std::size_t luma = std::size_t{width_} * height_;
        if (nv12.size() < nv12_size(width_, height_)) return err(WindowsError{kInvalidArg});
        // openh264 takes planar I420: split the interleaved chroma.
        std::memcpy(i420_.data(), nv12.data(), luma);
        std::uint8_t* u = i420_.data() + luma;
        // Each chroma plane has a quarter of the luma's samples, which relies on even dimensions.
        // For 4 × 2 pixels luma is 8, so U starts at 8 and V at 10, filled from NV12 bytes 8, 10
        // and 9, 11.
        std::uint8_t* v = u + luma / 4;
        for (std::size_t i = 0; i < luma / 4; ++i) {
            u[i] = nv12[luma + 2 * i];
            v[i] = nv12[luma + 2 * i + 1];
        }
        SSourcePicture pic{};
        pic.iColorFormat = videoFormatI420;
        pic.iPicWidth = static_cast<int>(width_);
        pic.iPicHeight = static_cast<int>(height_);
        pic.iStride[0] = static_cast<int>(width_);
        pic.iStride[1] = pic.iStride[2] = static_cast<int>(width_ / 2);
        pic.pData[0] = i420_.data();
        pic.pData[1] = u;
        pic.pData[2] = v;
        // From 100 ns units: 333,333 becomes 33. Only the encoder sees the rounded value; the
        // muxer gets the exact time.
        pic.uiTimeStamp = time / 10'000;  // milliseconds
        SFrameBSInfo info{};
        if (h264_->EncodeFrame(&pic, &info) != cmResultSuccess) return err(WindowsError{kFail});
        if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid) return ok_unit;
        std::vector<std::uint8_t> unit;
        for (int l = 0; l < info.iLayerNum; ++l) {
            const SLayerBSInfo& layer = info.sLayerInfo[l];
            std::size_t size = 0;
            // A layer's NAL units lie end to end in its buffer, start codes included, so the sum
            // of their lengths is the layer's size. All layers together form the one access unit
            // that add_video expects.
            for (int n = 0; n < layer.iNalCount; ++n) size += static_cast<std::size_t>(layer.pNalLengthInByte[n]);
            unit.insert(unit.end(), layer.pBsBuf, layer.pBsBuf + size);
        }
        return mux_->add_video(unit, time, duration);
    }

    // Queues little-endian stereo PCM and encodes every whole frame; `flush` pads the rest with
    // silence to one last frame.
    Status<WindowsError> encode_sound(std::span<const std::uint8_t> bytes, bool flush) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            pcm_.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
        }
        const std::size_t frame_samples = kAacFrame * 2;
        // With 500 values left this gives (0 + 1) * 2048 = 2048; an exact multiple gets no extra
        // silent frame.
        if (flush && pcm_.size() % frame_samples != 0) pcm_.resize((pcm_.size() / frame_samples + 1) * frame_samples, 0);
        std::size_t used = 0;
        while (pcm_.size() - used >= frame_samples) {
            VO_CODECBUFFER input{};
            input.Buffer = reinterpret_cast<VO_PBYTE>(pcm_.data() + used);
            // In bytes: 2048 values of two bytes, 4096 in all.
            input.Length = static_cast<VO_U32>(frame_samples * 2);
            aac_api_.SetInputData(aac_, &input);
            std::uint8_t out[8192];
            VO_CODECBUFFER output{};
            output.Buffer = out;
            // Capacity going in, bytes written coming out. A stereo AAC frame is at most 1536
            // bytes, so the buffer is ample.
            output.Length = sizeof out;
            VO_AUDIO_OUTPUTINFO info{};
            if (aac_api_.GetOutputData(aac_, &output, &info) != VO_ERR_NONE) return err(WindowsError{kFail});
            used += frame_samples;
            if (auto s = mux_->add_audio({out, output.Length}); !s) return s;
        }
        // Removes the encoded frames in one go; the remainder waits for the next call.
        pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(used));
        return ok_unit;
    }

    ISVCEncoder* h264_ = nullptr;
    VO_AUDIO_CODECAPI aac_api_{};
    VO_MEM_OPERATOR memory_{};
    VO_HANDLE aac_ = nullptr;
    std::optional<Mp4Muxer> mux_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::vector<std::uint8_t> i420_;
    std::vector<std::int16_t> pcm_;
};

}  // namespace

Result<std::unique_ptr<MediaSink>, WindowsError> create_test_encoder_sink(const std::filesystem::path& path,
                                                                         std::uint32_t width, std::uint32_t height,
                                                                         std::uint32_t fps, bool audio,
                                                                         std::uint32_t rate, std::uint32_t bit_rate) {
    auto sink = std::make_unique<TestEncoderSink>();
    // On an early return the unique_ptr destroys the sink, which frees whichever encoders were
    // already created.
    if (auto s = sink->open_video(width, height, fps, bit_rate); !s) return err(s.error());
    if (audio) {
        if (auto s = sink->open_sound(rate); !s) return err(s.error());
    }
    // The file last, as the sink writer creates it: a refused encoder leaves no file behind.
    if (auto s = sink->open_file(path, audio, rate); !s) return err(s.error());
    return std::unique_ptr<MediaSink>(std::move(sink));
}

}  // namespace tavrin::recording
