// The portable half of the recorder's sound: turning captured packets into 16-bit stereo,
// resampling to the file's rate, keeping the sound in step with the clock (silence fill) and the
// batching rule. Pure functions, any thread; the WASAPI side is loopback_win.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrin::recording {

// The device's mix format as the capture reads it.
struct MixFormat {
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;  // of one sample of one channel
    bool is_float = false;
    std::uint32_t rate = 0;
};

// The file's sound rate: 44,100 Hz when the device mixes at exactly that, else 48,000 Hz.
std::uint32_t output_rate_for(std::uint32_t mix_rate);

// Accepted are 32-bit float and 16-bit integer samples with at least one channel; otherwise the
// text "the sound format (24-bit) isn't supported" (" float" after the bits for float formats).
std::optional<std::string> unsupported_format_text(const MixFormat& format);

// -1.0 … 1.0 to -32767 … 32767, truncated toward zero; beyond the range clamped.
std::int16_t float_to_i16(float sample);

// Appends `frames` stereo frames from one packet in `format` (little-endian). Left is the first
// channel, right the second (or the first again for mono); further channels are dropped. A silent
// packet (or one without data) adds zero frames of the same count.
void append_packet_frames(const MixFormat& format, const std::uint8_t* data, std::uint32_t frames, bool silent,
                          std::vector<std::int16_t>& out);

// Linear interpolation of interleaved stereo from `from` Hz (not 0) to `to` Hz: to × frames / from
// frames. Equal rates or fewer than two frames give a copy of the input.
std::vector<std::int16_t> resample_stereo(std::span<const std::int16_t> samples, std::uint32_t from, std::uint32_t to);

// The same interpolation over a stream that comes in batches (the capture's). Each output frame's
// place is counted from the start of the stream, not of its batch, so no batch loses the fraction
// of a frame its length leaves over, and the frames between two batches are interpolated across
// them. An output frame whose right-hand input frame hasn't come yet waits for the next batch.
struct ResampleStream {
    std::uint64_t frames_in = 0;     // input frames received
    std::uint64_t frames_out = 0;    // output frames made
    std::vector<std::int16_t> held;  // input frames from `held_at` on that later output still needs
    std::uint64_t held_at = 0;
};

// Takes one batch at `from` Hz and appends the output frames it completes at `to` Hz to `out`. The
// rates stay the same for the whole stream; equal rates (or a rate of 0) pass the batch through.
void resample_more(ResampleStream& stream, std::span<const std::int16_t> samples, std::uint32_t from, std::uint32_t to,
                   std::vector<std::int16_t>& out);

// The end of the stream: appends the frames still owed, up to to × frames_in / from in all (the
// last input frame standing in for its missing right-hand neighbour).
void finish_resampling(ResampleStream& stream, std::uint32_t from, std::uint32_t to, std::vector<std::int16_t>& out);

// rate × seconds as a frame count: negative gives 0, beyond the u64 range the maximum.
std::uint64_t frames_for_seconds(std::uint32_t rate, double seconds);

// One pass of the sound pump, after this pass's samples were appended to `pending`: when the sound
// lags the clock by more than 100 ms, silence brings it to the clock exactly. Returns whether
// `pending` now holds a batch worth writing (50 ms or more).
bool top_up_pending(std::vector<std::int16_t>& pending, std::uint64_t frames_written, std::uint32_t out_rate,
                    double elapsed_s);

// After the capture loop: silence up to the recorded duration, with no allowance.
void pad_pending_to(std::vector<std::int16_t>& pending, std::uint64_t frames_written, std::uint32_t out_rate,
                    double duration_s);

// The capture's error texts around a Windows error text.
std::string sound_output_error(const std::string& windows_error);
std::string sound_capture_error(const std::string& windows_error);
std::string sound_start_error(const std::string& windows_error);

}  // namespace tavrin::recording
