/*
 * Converts captured sound to interleaved 16-bit stereo, brings it to the file's rate and works out
 * how much silence keeps it level with the clock. Packets are unpacked first, then fed batch by
 * batch through one ResampleStream, which finish_resampling closes. The streaming calls and the
 * one-shot resample_stereo share make_frames, so they interpolate alike. Buffers count single
 * values, two to a frame, while rates, positions and clock sums count frames; hence the many
 * factors of 2.
 */
#include "features/recording/sound.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/le_bytes.hpp"

namespace tavrin::recording {

namespace {

std::int16_t read_i16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(get_u16(p)));
}

float read_f32(const std::uint8_t* p) {
    const std::uint32_t bits = get_u32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::size_t frame_count(const std::vector<std::int16_t>& samples) { return samples.size() / 2; }

}  // namespace

std::uint32_t output_rate_for(std::uint32_t mix_rate) { return mix_rate == 44100 ? 44100 : 48000; }

std::optional<std::string> unsupported_format_text(const MixFormat& format) {
    // The reader below knows just these two sample layouts, so 24-bit or 32-bit integers and
    // 64-bit floats are refused here, before their bytes could be misread.
    const bool usable = format.channels >= 1 && ((format.is_float && format.bits == 32) || (!format.is_float && format.bits == 16));
    if (usable) return std::nullopt;
    return fmt::format("the sound format ({}-bit{}) isn't supported", format.bits, format.is_float ? " float" : "");
}

std::int16_t float_to_i16(float sample) {
    // NaN compares false everywhere: it ends up as 0 rather than undefined behaviour.
    double v = std::isnan(sample) ? 0.0 : std::clamp(static_cast<double>(sample), -1.0, 1.0);
    // The scale is 32767 on both sides, so -1.0 gives -32767 and 0.5 gives 16383 (16383.5
    // truncated).
    v = std::clamp(v * 32767.0, -32768.0, 32767.0);
    return static_cast<std::int16_t>(v);
}

void append_packet_frames(const MixFormat& format, const std::uint8_t* data, std::uint32_t frames, bool silent,
                          std::vector<std::int16_t>& out) {
    if (silent || data == nullptr) {
        out.insert(out.end(), std::size_t{frames} * 2, 0);
        return;
    }
    // Six-channel float has frames of 24 bytes with the right sample at byte 4. For mono the right
    // offset is 0, so the same sample is read twice.
    const std::size_t bytes_per_sample = format.bits / 8;
    const std::size_t frame_bytes = std::size_t{format.channels} * bytes_per_sample;
    const std::size_t right_offset = format.channels >= 2 ? bytes_per_sample : 0;
    out.reserve(out.size() + std::size_t{frames} * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::uint8_t* frame = data + i * frame_bytes;
        if (format.is_float) {
            out.push_back(float_to_i16(read_f32(frame)));
            out.push_back(float_to_i16(read_f32(frame + right_offset)));
        } else {
            out.push_back(read_i16(frame));
            out.push_back(read_i16(frame + right_offset));
        }
    }
}

namespace {

// A rate of 0 has to be caught here, because make_frames divides by both rates.
bool passes_through(std::uint32_t from, std::uint32_t to) { return from == to || from == 0 || to == 0; }

// Makes every output frame the held input allows: those whose right-hand input frame has come, or
// at the end of the stream all up to to × frames_in / from. Output frame j lies at input place
// j × from / to, kept exact as a whole frame and a remainder (128 bits: no product overflows).
void make_frames(ResampleStream& s, std::uint32_t from, std::uint32_t to, bool at_end, std::vector<std::int16_t>& out) {
    using Wide = unsigned __int128;
    // In mid-stream no total is known, so the loop ends at the first output frame whose input is
    // missing. At the end the total is fixed: 441 frames from 44100 to 48000 Hz owe 480.
    const std::uint64_t owed = at_end ? static_cast<std::uint64_t>(Wide{s.frames_in} * to / from) : UINT64_MAX;
    out.reserve(out.size() + static_cast<std::size_t>(s.held.size() / 2 * std::uint64_t{to} / from + 2) * 2);
    while (s.frames_out < owed) {
        const Wide place = Wide{s.frames_out} * from;
        const auto i0 = static_cast<std::uint64_t>(place / to);
        if (i0 >= s.frames_in) break;
        std::uint64_t i1 = i0 + 1;
        if (i1 >= s.frames_in) {
            if (!at_end) break;
            i1 = s.frames_in - 1;
        }
        // The weight of the right-hand frame, from 0 to just under 1. From 44100 to 48000 Hz,
        // output frame 1 lies at 0.91875: 8.125% of input frame 0 plus 91.875% of frame 1.
        const double t = static_cast<double>(static_cast<std::uint64_t>(place % to)) / static_cast<double>(to);
        // Places count from the start of the stream, but held begins at input frame held_at, so
        // that is subtracted before indexing.
        const std::size_t a = static_cast<std::size_t>(i0 - s.held_at) * 2;
        const std::size_t b = static_cast<std::size_t>(i1 - s.held_at) * 2;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const double mixed = s.held[a + ch] * (1.0 - t) + s.held[b + ch] * t;
            out.push_back(static_cast<std::int16_t>(std::clamp(std::round(mixed), -32768.0, 32767.0)));
        }
        ++s.frames_out;
    }
    // What lies before the next output frame's left-hand input frame is never needed again.
    const auto next_i0 = static_cast<std::uint64_t>(Wide{s.frames_out} * from / to);
    // When the rate falls steeply the next place can lie past the input received: from 192000 to
    // 48000 Hz, output frame 1 needs input frame 4 even if just 2 have come. The minimum keeps the
    // erase within held.
    const std::uint64_t drop = std::min(next_i0, s.frames_in) - s.held_at;
    s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(drop * 2));
    s.held_at += drop;
}

}  // namespace

std::vector<std::int16_t> resample_stereo(std::span<const std::int16_t> samples, std::uint32_t from, std::uint32_t to) {
    if (passes_through(from, to) || samples.size() < 4) return {samples.begin(), samples.end()};
    ResampleStream stream;
    stream.held.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2 * 2));
    stream.frames_in = samples.size() / 2;
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(std::uint64_t{to} * stream.frames_in / from * 2));
    make_frames(stream, from, to, true, out);
    return out;
}

void resample_more(ResampleStream& stream, std::span<const std::int16_t> samples, std::uint32_t from, std::uint32_t to,
                   std::vector<std::int16_t>& out) {
    // An odd value at the end is half a frame; keeping it would swap left and right in everything
    // appended afterwards.
    const auto whole = samples.first(samples.size() / 2 * 2);
    if (passes_through(from, to)) {
        out.insert(out.end(), whole.begin(), whole.end());
        return;
    }
    stream.held.insert(stream.held.end(), whole.begin(), whole.end());
    stream.frames_in += whole.size() / 2;
    make_frames(stream, from, to, false, out);
}

void finish_resampling(ResampleStream& stream, std::uint32_t from, std::uint32_t to, std::vector<std::int16_t>& out) {
    if (passes_through(from, to)) return;
    make_frames(stream, from, to, true, out);
}

std::uint64_t frames_for_seconds(std::uint32_t rate, double seconds) {
    const double frames = static_cast<double>(rate) * seconds;
    // Written as a negation so that NaN also gives 0.
    if (!(frames > 0)) return 0;
    // The literal rounds to 2^64 as a double, the first value whose conversion to 64 bits would be
    // undefined.
    if (frames >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(frames);
}

bool top_up_pending(std::vector<std::int16_t>& pending, std::uint64_t frames_written, std::uint32_t out_rate,
                    double elapsed_s) {
    const std::uint64_t expected = frames_for_seconds(out_rate, elapsed_s);
    // At 48000 Hz the allowance is 4800 frames and a batch 2400. After 1 s, 43000 frames lag by
    // 5000, so 10000 zero values are added; 43200 frames lag by exactly 4800 and get none.
    const std::uint64_t have = frames_written + frame_count(pending);
    if (expected > have + out_rate / 10) pending.insert(pending.end(), (expected - have) * 2, 0);
    return frame_count(pending) >= out_rate / 20;
}

void pad_pending_to(std::vector<std::int16_t>& pending, std::uint64_t frames_written, std::uint32_t out_rate,
                    double duration_s) {
    const std::uint64_t expected = frames_for_seconds(out_rate, duration_s);
    const std::uint64_t have = frames_written + frame_count(pending);
    // The comparison also keeps the unsigned subtraction from wrapping. Sound already longer than
    // the duration isn't cut.
    if (expected > have) pending.insert(pending.end(), (expected - have) * 2, 0);
}

std::string sound_output_error(const std::string& windows_error) {
    return fmt::format("the sound output can't be recorded ({})", windows_error);
}

std::string sound_capture_error(const std::string& windows_error) {
    return fmt::format("the sound can't be captured ({})", windows_error);
}

std::string sound_start_error(const std::string& windows_error) {
    return fmt::format("the sound capture didn't start ({})", windows_error);
}

}  // namespace tavrin::recording
